#ifndef NMBMITESTSUPPORT_H
#define NMBMITESTSUPPORT_H

#include <string>

#include <QDir>
#include <QFile>
#include <QString>

namespace nmbmitest
{
/*! A small BMI model in Python: logistic growth of the biomass in each cell, one time step per
 *  update. Its configuration's top-level keys rate and capacity set the growth; "bug: short"
 *  makes it hand out one value too few for "growth", "bug: thread" leaves a thread named
 *  "forever" waiting for ever, "bug: process" a process named "sleeper" (multiprocessing)
 *  sleeping for ten minutes; "bug: loop" makes its update loop for ever, "bug: sleep" sleep for
 *  ten minutes, each after writing the file of the configuration's name with ".running"
 *  appended. Outputs: the new biomass (an input too), the
 *  growth, and the number of the update that computed each cell ("piece"). */
const char* const kGrowthModel = R"(import multiprocessing
import threading
import time

import numpy as np


class Grow:
    def __init__(self):
        self.rate = 0.0
        self.capacity = 1.0
        self.bug = ""
        self.values = {}
        self.types = {}
        self.itemsizes = {}
        self.sizes = {}
        self.grids = []
        self.updates = 0

    def initialize(self, config):
        self.config = config
        with open(config) as f:
            for line in f:
                key, _, value = line.partition(":")
                if key == "rate":
                    self.rate = float(value)
                elif key == "capacity":
                    self.capacity = float(value)
                elif key == "bug":
                    self.bug = value.strip()
        if self.bug == "thread":
            threading.Thread(target=threading.Event().wait, name="forever").start()
        if self.bug == "process":
            multiprocessing.Process(target=time.sleep, args=(600,), name="sleeper").start()

    def update(self):
        if self.bug in ("loop", "sleep"):
            open(self.config + ".running", "w").close()
            while self.bug == "loop":
                pass
            time.sleep(600)
        b = self.values["biomass"]
        growth = self.rate * b * (1.0 - b / self.capacity)
        self.values["growth"] = growth[:-1] if self.bug == "short" else growth
        self.values["biomass"] = b + growth
        self.updates += 1
        self.values["piece"] = np.full(b.shape, self.updates, dtype=b.dtype)

    def get_component_name(self):
        return "Logistic growth"

    def get_input_item_count(self):
        return 1

    def get_output_item_count(self):
        return 3

    def get_input_var_names(self):
        return ("biomass",)

    def get_output_var_names(self):
        return ("biomass", "growth", "piece")

    def get_var_grid(self, name):
        if name not in self.grids:
            self.grids.append(name)
        return self.grids.index(name)

    def get_var_type(self, name):
        return self.types.get(name, "float")

    def get_var_itemsize(self, name):
        return self.itemsizes.get(name, 4)

    def get_grid_rank(self, grid):
        return 1

    def get_grid_size(self, grid):
        return self.sizes.get(self.grids[grid], 0)

    def set_value(self, name, value):
        var, _, what = name.partition(" ")
        if what == "type":
            self.types[var] = value
        elif what == "itemsize":
            self.itemsizes[var] = value
        elif what == "gridsize":
            self.sizes[var] = value
        elif not what:
            self.values[var] = np.array(value, copy=True)

    def get_value_ptr(self, name):
        return self.values[name]
)";

inline bool writeText(const QString& file, const std::string& text)
{
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile f(file);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           f.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
}

/*! A configuration of the growth model in \a models (module grow.py there). */
inline std::string growthConfig(const QString& models, const std::string& extra = "")
{
    const std::string folder = models.toStdString();
    return "OrvaneBMIConfig:\n  type: bmi-python\n  class_name: Grow\n  library_name: " + folder +
           "/grow.py\n  path: " + folder + "\n  streamable: true\nrate: 0.5\ncapacity: 2.0\n" + extra;
}
} // namespace nmbmitest

#endif
