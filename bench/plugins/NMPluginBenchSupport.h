#ifndef NMPLUGINBENCHSUPPORT_H
#define NMPLUGINBENCHSUPPORT_H

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <gdal.h>

#include "NMBenchFiles.h"
#include "NMImageReader.h"
#include "NMModelController.h"
#include "NMModelSerialiser.h"
#include "NMProcessFactory.h"
#include "NMSequentialIterComponent.h"
#include "NMStreamingImageFileWriterWrapper.h"

namespace nmbench
{

/** The input of \a VSize x \a VSize pixels, made at first use and shared by a program's
 *  benchmarks. */
template <int VSize>
const NMBenchFiles& files()
{
    static const NMBenchFiles f(VSize);
    return f;
}

/** Output megapixels per second of wall time. */
inline void reportMegapixels(benchmark::State& state, double megapixels)
{
    state.counters["Mpixel/s"] =
        benchmark::Counter(megapixels * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

/** The mean wall seconds of a run of each tool named to runTool so far, by name: the model runs
 *  after the tools and report their time against them. */
inline std::map<std::string, double>& toolSeconds()
{
    static std::map<std::string, double> seconds;
    return seconds;
}

/** The counters "time/<tool>", \a seconds against the mean time of each of \a tools. */
inline void reportRatios(benchmark::State& state, double seconds, const std::vector<std::string>& tools)
{
    for (const std::string& tool : tools)
    {
        const auto found = toolSeconds().find(tool);
        if (found != toolSeconds().end() && found->second > 0)
        {
            state.counters["time/" + tool] = seconds / found->second;
        }
    }
}

/** A process of the plug-in that provides \a className, from the build's plug-in folder. */
template <class TProcess>
TProcess* pluginProcess(const char* className)
{
    NMProcessFactory& factory = NMProcessFactory::instance();
    factory.setOrvanePath(QStringLiteral(NM_BENCH_BIN_DIR));
    return qobject_cast<TProcess*>(factory.createProcess(QLatin1String(className)));
}

/** The aggregate "root" of a benchmark model. */
inline NMSequentialIterComponent* addRoot(NMModelController& ctrl)
{
    auto* root = new NMSequentialIterComponent();
    root->setObjectName(QStringLiteral("root"));
    ctrl.addComponent(root);
    return root;
}

/** The component \a name of \a proc in \a root, taking \a inputs (none for a source or a sink
 *  that reads files itself). */
inline NMSequentialIterComponent* addComponent(NMModelController& ctrl, NMSequentialIterComponent* root,
                                               const QString& name, NMProcess* proc, const QStringList& inputs)
{
    auto* comp = new NMSequentialIterComponent();
    comp->setObjectName(name);
    comp->setProcess(proc);
    if (!inputs.isEmpty())
    {
        comp->setInputs({inputs});
    }
    ctrl.addComponent(comp, root);
    return comp;
}

/** The model "ImageReader1" (\a files' input, user id "a") -> \a proc (component \a procName) ->
 *  "ImageWriter1" (\a writer, into \a out without overviews) in the aggregate "root" of \a ctrl,
 *  whose workspace is \a files' folder. */
inline void addModel(NMModelController& ctrl, const NMBenchFiles& files, NMProcess* proc, const QString& procName,
                     NMStreamingImageFileWriterWrapper* writer, const std::string& out)
{
    ctrl.updateSettings(QStringLiteral("Workspace"), QString::fromStdString(files.file("")));
    NMSequentialIterComponent* root = addRoot(ctrl);
    const auto add = [&](const QString& name, NMProcess* p, const QStringList& inputs) {
        return addComponent(ctrl, root, name, p, inputs);
    };
    auto* reader = new NMImageReader();
    reader->setFileNames({QString::fromStdString(files.in())});
    add(QStringLiteral("ImageReader1"), reader, {})->setUserID(QStringLiteral("a"));
    add(procName, proc, {QStringLiteral("ImageReader1")});
    writer->setFileNames({QString::fromStdString(out)});
    writer->setPyramidResamplingType(QStringLiteral("NONE"));
    add(QStringLiteral("ImageWriter1"), writer, {procName});
}

/** The model of addModel written into \a modelFile, for the engine to run as a whole process;
 *  false when a plug-in is missing. */
inline bool writeModel(const NMBenchFiles& files, NMProcess* proc, const QString& procName, const std::string& out,
                       const std::string& modelFile)
{
    auto* writer = pluginProcess<NMStreamingImageFileWriterWrapper>("NMStreamingImageFileWriterWrapper");
    if (proc == nullptr || writer == nullptr)
    {
        return false;
    }
    NMModelController ctrl;
    addModel(ctrl, files, proc, procName, writer, out);
    // the aggregate, then each of its components appended, as the model builder saves them
    NMModelSerialiser serialiser;
    const QString file = QString::fromStdString(modelFile);
    serialiser.serialiseComponent(ctrl.getComponent(QStringLiteral("root")), file, 4, false);
    for (const QString& name : {QStringLiteral("ImageReader1"), procName, QStringLiteral("ImageWriter1")})
    {
        serialiser.serialiseComponent(ctrl.getComponent(name), file, 4, true);
    }
    return true;
}

/** Runs the model of addModel once per iteration, as the engine does, and reports its time
 *  against the tools named in \a against; a logged error ends the benchmark. */
inline void runModel(benchmark::State& state, const NMBenchFiles& files, NMProcess* proc, const QString& procName,
                     const std::string& out, double megapixels, const std::vector<std::string>& against = {})
{
    if (!files.ok())
    {
        state.SkipWithError("making the input failed");
        return;
    }
    auto* writer = pluginProcess<NMStreamingImageFileWriterWrapper>("NMStreamingImageFileWriterWrapper");
    if (proc == nullptr || writer == nullptr)
    {
        state.SkipWithError("plug-ins not found");
        return;
    }
    NMModelController ctrl;
    ctrl.getLogger()->setLogLevel(NMLogger::NM_LOG_ERROR);
    addModel(ctrl, files, proc, procName, writer, out);

    QObject::connect(ctrl.getLogger(), &NMLogger::sendLogMsg, [&](const QString& msg) {
        if (msg.contains(QLatin1String("ERROR")))
        {
            state.SkipWithError(msg.toStdString().c_str());
        }
    });
    std::ostringstream runLines;
    std::streambuf* saved = std::cout.rdbuf(runLines.rdbuf());
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        ctrl.executeModel(QStringLiteral("root"));
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::cout.rdbuf(saved);
    reportMegapixels(state, megapixels);
    reportRatios(state, elapsed.count() / static_cast<double>(state.iterations()), against);
}

/** Runs the command line \a cmd once per iteration, after \a setUp once; the mean time of a run
 *  is kept under \a name when one is given, for the model runs' ratios. */
inline void runTool(benchmark::State& state, const NMBenchFiles& files, const std::string& cmd, double megapixels,
                    const std::string& setUp = "", const std::string& name = "")
{
    if (!files.ok())
    {
        state.SkipWithError("making the input failed");
        return;
    }
    if (!setUp.empty() && std::system(setUp.c_str()) != 0)
    {
        state.SkipWithError(setUp.c_str());
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        if (std::system(cmd.c_str()) != 0)
        {
            state.SkipWithError(cmd.c_str());
            return;
        }
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    reportMegapixels(state, megapixels);
    if (!name.empty())
    {
        toolSeconds()[name] = elapsed.count() / static_cast<double>(state.iterations());
    }
}

} // namespace nmbench

/** The main function of a plug-in benchmark: the program registers GDAL's drivers, as the
 *  engine does. */
#define NM_PLUGIN_BENCHMARK_MAIN()                                                                          \
    int main(int argc, char** argv)                                                                         \
    {                                                                                                       \
        QCoreApplication app(argc, argv);                                                                   \
        GDALAllRegister();                                                                                  \
        benchmark::Initialize(&argc, argv);                                                                 \
        benchmark::RunSpecifiedBenchmarks();                                                                \
        return 0;                                                                                           \
    }

#endif
