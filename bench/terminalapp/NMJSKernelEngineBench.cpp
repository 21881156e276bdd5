// The JavaScript kernel JSMapKernelScript in whole engine runs, start-up included, beside the
// field's tools making the same file in the same run: "a * 2 + 1" per pixel beside
// otbcli_BandMath and gdal_calc.py, and the 3 x 3 window mean (the edge pixels repeated) beside
// a NumPy strip loop. The input is a float32 GeoTIFF of seeded uniform random values, 6000 x 6000
// by default (--size=N); every output is written as the image writer writes by default: LZW
// tiles of 368 x 368, compressed on all cores. Each row runs its pairs (5, --pairs=N) in turn,
// engine then tool, each run a child process timed on the wall clock with its peak resident
// memory from wait4; a row's ratio is the median of its pairs' ratios, printed with their range,
// the medians of the times, the peaks, the load of the machine before and after the row and the
// largest difference between the two outputs. This program links no image library, so that its
// own pages, which a forked child starts with, stay below every child's peak.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include "NMChildRun.h"
#include "NMNumPyMean.h"

extern char** environ;

namespace
{

/** The model that reads "in.tif" from the workspace as image a, runs the kernel \a script over a
 *  window of \a radius cells each way and writes the result to \a out with the writer's defaults. */
std::string jsModel(const std::string& script, int radius, const std::string& out)
{
    const std::string r = std::to_string(radius);
    std::string xml = R"(<Model>
    <NMSequentialIterComponent name="root">
        <Subcomponents>ImageReader1 JSMapKernelScript1 ImageWriter1</Subcomponents>
    </NMSequentialIterComponent>
    <NMSequentialIterComponent name="ImageReader1">
        <Property name="UserID"><string>a</string></Property>
        <Process name="NMImageReader">
            <Property name="FileNames"><stringlist><string>$[ORVANE:Workspace]$/in.tif</string></stringlist></Property>
        </Process>
    </NMSequentialIterComponent>
    <NMSequentialIterComponent name="JSMapKernelScript1">
        <Process name="NMJSKernelFilterWrapper">
            <Property name="InputComponents"><list_stringlist><stringlist><string>ImageReader1</string></stringlist></list_stringlist></Property>
            <Property name="Radius"><list_stringlist><stringlist><string>R</string><string>R</string></stringlist></list_stringlist></Property>
            <Property name="KernelScript"><stringlist><string>SCRIPT</string></stringlist></Property>
            <Property name="Nodata"><stringlist><string>-9999</string></stringlist></Property>
        </Process>
    </NMSequentialIterComponent>
    <NMSequentialIterComponent name="ImageWriter1">
        <Process name="NMStreamingImageFileWriterWrapper">
            <Property name="InputComponents"><list_stringlist><stringlist><string>JSMapKernelScript1</string></stringlist></list_stringlist></Property>
            <Property name="FileNames"><stringlist><string>$[ORVANE:Workspace]$/OUT</string></stringlist></Property>
        </Process>
    </NMSequentialIterComponent>
</Model>
)";
    const auto put = [&xml](const std::string& key, const std::string& value) {
        for (std::size_t at = xml.find(key); at != std::string::npos; at = xml.find(key, at + value.size()))
        {
            xml.replace(at, key.size(), value);
        }
    };
    put("<string>R</string>", "<string>" + r + "</string>");
    put("SCRIPT", script);
    put("OUT", out);
    return xml;
}

/** Seeded uniform values in [0, 1000) as a plain float32 GeoTIFF, north up, 1 m cells. */
constexpr const char* kMakeInput = R"(import sys
import numpy as np
from osgeo import gdal
n = int(sys.argv[2])
values = np.random.default_rng(82).uniform(0, 1000, (n, n)).astype(np.float32)
d = gdal.GetDriverByName('GTiff').Create(sys.argv[1], n, n, 1, gdal.GDT_Float32)
d.SetGeoTransform((0, 1, 0, n, 0, -1))
d.GetRasterBand(1).WriteArray(values)
d = None
)";

/** The largest difference between the values of two single-band images. */
constexpr const char* kDifference = R"(import sys
import numpy as np
from osgeo import gdal
a = gdal.Open(sys.argv[1]).ReadAsArray().astype(np.float64)
b = gdal.Open(sys.argv[2]).ReadAsArray().astype(np.float64)
print('%g' % np.abs(a - b).max() if a.shape == b.shape else 'the sizes differ')
)";

const char* const kPython = "/usr/bin/python3";

/** A child process's command: its arguments, the variables added to its environment and the
 *  file it must leave. */
struct NMCommand
{
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::string out;
};

/** Runs \a cmd as a child with its output streams discarded, after removing its output file;
 *  not ok when it fails or leaves no output. */
NMChildRun runCommand(NMCommand cmd)
{
    std::remove(cmd.out.c_str());
    // argument and environment vectors are built before fork: the child only calls exec
    std::vector<char*> argv;
    for (std::string& a : cmd.args)
    {
        argv.push_back(&a[0]);
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : cmd.env)
    {
        envp.push_back(&e[0]);
    }
    for (char** e = environ; *e != nullptr; ++e)
    {
        envp.push_back(*e);
    }
    envp.push_back(nullptr);
    NMChildRun run = runInChild([&] {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    });
    run.ok = run.ok && QFileInfo::exists(QString::fromStdString(cmd.out));
    return run;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double load()
{
    double l = 0;
    return getloadavg(&l, 1) == 1 ? l : -1;
}

/** A row: the engine's run of a model and the file it writes, beside a tool's run, the tool
 *  given by its name and command. */
struct NMRow
{
    const char* label;
    std::string model;
    std::string out;
    const char* tool;
    NMCommand reference;
};

class NMJSKernelEngineBench
{
public:
    NMJSKernelEngineBench(int size, int pairs) : mSize(size), mPairs(pairs)
    {
        std::ofstream(file("make.py")) << kMakeInput;
        std::ofstream(file("mean.py")) << kNumPyWindowMean;
        std::ofstream(file("difference.py")) << kDifference;
        mbOk = runCommand({{kPython, file("make.py"), file("in.tif"), std::to_string(size)}, {}, file("in.tif")}).ok;
    }

    bool ok() const { return mbOk; }

    void run()
    {
        const unsigned int cores = static_cast<unsigned int>(std::max(1, QThread::idealThreadCount()));
        const std::string in = file("in.tif");
        const std::string otbOut = "?&gdal:co:TILED=YES&gdal:co:BLOCKXSIZE=368&gdal:co:BLOCKYSIZE=368"
                                   "&gdal:co:COMPRESS=LZW&gdal:co:NUM_THREADS=ALL_CPUS";
        const std::vector<std::string> gdalOut = {"--co", "TILED=YES",           "--co", "BLOCKXSIZE=368",
                                                  "--co", "BLOCKYSIZE=368",      "--co", "COMPRESS=LZW",
                                                  "--co", "NUM_THREADS=ALL_CPUS"};
        const std::string formula = jsModel("(function(info) { return a * 2 + 1; })", 0, "js_formula.tif");
        const std::string mean =
            jsModel("(function(info) { return (a[0] + a[1] + a[2] + a[3] + a[4] + a[5] + a[6] + a[7] + a[8]) / 9; })",
                    1, "js_mean.tif");
        NMCommand calc{{"gdal_calc.py", "--quiet", "--overwrite", "--type", "Float32", "-A", in, "--outfile",
                        file("calc.tif"), "--calc", "A * 2 + 1"},
                       {},
                       file("calc.tif")};
        calc.args.insert(calc.args.end(), gdalOut.begin(), gdalOut.end());
        const NMRow rows[] = {
            {"JavaScript kernel a*2+1",
             formula,
             "js_formula.tif",
             "otbcli_BandMath",
             {{"otbcli_BandMath", "-il", in, "-out", file("bandmath.tif") + otbOut, "float", "-exp", "im1b1 * 2 + 1"},
              {"ITK_GLOBAL_DEFAULT_NUMBER_OF_THREADS=" + std::to_string(cores)},
              file("bandmath.tif")}},
            {"JavaScript kernel a*2+1", formula, "js_formula.tif", "gdal_calc.py", calc},
            {"JavaScript kernel 3x3 mean",
             mean,
             "js_mean.tif",
             "NumPy strip loop",
             {{kPython, file("mean.py"), in, file("numpy_mean.tif")}, {}, file("numpy_mean.tif")}},
        };
        std::printf("whole runs on %d x %d float32 (seeded uniform values), %d pairs a row, %u cores; "
                    "ratio = engine / tool, median of the pairs (min-max)\n",
                    mSize, mSize, mPairs, cores);
        for (const NMRow& row : rows)
        {
            measure(row);
        }
    }

private:
    std::string file(const std::string& name) const
    {
        return mDir.filePath(QString::fromStdString(name)).toStdString();
    }

    void measure(const NMRow& row)
    {
        const std::string model = file("model.ovm");
        std::ofstream(model) << row.model;
        const std::string out = file(row.out);
        const NMCommand engine{
            {NM_BENCH_BIN_DIR "/orvaneengine", "--model", model, "--workspace", mDir.path().toStdString()}, {}, out};
        const double loadBefore = load();
        std::vector<double> ours, theirs, ratios;
        double oursPeak = 0;
        double theirsPeak = 0;
        for (int p = 0; p < mPairs; ++p)
        {
            const NMChildRun a = runCommand(engine);
            const NMChildRun b = runCommand(row.reference);
            if (!a.ok || !b.ok)
            {
                std::printf("%-28s vs %-18s failed: %s\n", row.label, row.tool, a.ok ? row.tool : "the engine");
                return;
            }
            ours.push_back(a.seconds);
            theirs.push_back(b.seconds);
            ratios.push_back(a.seconds / b.seconds);
            oursPeak = std::max(oursPeak, a.peakMiB);
            theirsPeak = std::max(theirsPeak, b.peakMiB);
        }
        std::string difference = "?";
        const std::string differenceFile = file("difference.txt");
        const std::string cmd = std::string(kPython) + " '" + file("difference.py") + "' '" + out + "' '" +
                                row.reference.out + "' > '" + differenceFile + "'";
        if (std::system(cmd.c_str()) == 0)
        {
            std::ifstream(differenceFile) >> difference;
        }
        std::printf("%-28s vs %-18s ratio %.2f (%.2f-%.2f)  engine %.2f s, %.0f MiB  tool %.2f s, %.0f MiB  "
                    "load %.1f-%.1f  max |difference| %s\n",
                    row.label, row.tool, median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                    *std::max_element(ratios.begin(), ratios.end()), median(ours), oursPeak, median(theirs), theirsPeak,
                    loadBefore, load(), difference.c_str());
        std::fflush(stdout);
    }

    QTemporaryDir mDir;
    int mSize;
    int mPairs;
    bool mbOk = false;
};

/** The value of --name=N among the arguments, or \a fallback. */
int option(int argc, char** argv, const std::string& name, int fallback)
{
    const std::string flag = "--" + name + "=";
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg.compare(0, flag.size(), flag) == 0 && std::atoi(arg.c_str() + flag.size()) > 0)
        {
            return std::atoi(arg.c_str() + flag.size());
        }
    }
    return fallback;
}

} // namespace

int main(int argc, char** argv)
{
    // QTemporaryDir takes its folder from the application's name
    QCoreApplication app(argc, argv);
    NMJSKernelEngineBench bench(option(argc, argv, "size", 6000), option(argc, argv, "pairs", 5));
    if (!bench.ok())
    {
        std::fprintf(stderr, "making the input failed\n");
        return 1;
    }
    bench.run();
    return 0;
}
