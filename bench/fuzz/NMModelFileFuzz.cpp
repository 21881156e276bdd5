// Fuzzes the model file reader: mutated model files are read into a model with the process
// plug-ins loaded, as the engine reads them. Usage: modelfile_fuzz [seconds] [seed]

#include <memory>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "NMLogger.h"
#include "NMModelController.h"
#include "NMModelSerialiser.h"
#include "NMProcessFactory.h"
#include "NMSequentialIterComponent.h"
#include "NMMutationFuzz.h"

namespace
{
// A seed that can't be opened becomes an empty string and still counts as a seed: inserted tokens
// and splices with the other files can build on it.
std::string readSeed(const char* name)
{
    QFile f(QStringLiteral(ORVANE_SOURCE_DIR "/") + QLatin1String(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // The runs share this one file name, each overwriting the input before it; the folder goes
    // with dir at the end of main.
    const QString fileName = dir.filePath(QStringLiteral("fuzz.ovm"));
    const QString programFolder = QStringLiteral(ORVANE_BUILD_DIR "/bin");
    // The factory gets the program folder before the first model is read, since reading a model
    // may ask it for processes by name.
    NMProcessFactory::instance().setOrvanePath(programFolder);

    std::vector<std::string> seeds;
    for (const char* name : {"examples/flood/flood.ovm", "examples/terrain/terrain.ovm",
                             "tests/plugins/externalexec/gdalinfo.ovm", "tests/plugins/randomimage/random_cut.ovm"})
    {
        seeds.push_back(readSeed(name));
    }
    // Whole tags and names get mutations past the XML syntax into the reader's own handling.
    // 4294967295 is the largest unsigned 32-bit value and -1 lies below that range; "&e;" means
    // something only after the DOCTYPE token that declares it.
    const std::vector<std::string> tokens = {
        "<Property name=\"", "\">", "<string>", "</string>", "<stringlist>", "</stringlist>", "<list_stringlist>",
        "</list_stringlist>", "<list_list_stringlist>", "<uint>", "</uint>", "<int>", "<short>", "<double>",
        "<float>", "<bool>", "<component_type>", "</component_type>", "<advance_parameter>", "NM_BOGUS",
        "</advance_parameter>", "<Subcomponents>", "</Subcomponents>", "<Process name=\"", "</Process>",
        "<NMSequentialIterComponent name=\"", "</NMSequentialIterComponent>", "<NMDataComponent name=\"",
        "<NMParameterTable name=\"", "<Model>", "</Model>", "<![CDATA[", "]]>", "<!-- ", " -->", "&amp;", "&#0;",
        "&#xFFFF;", "<!DOCTYPE m [<!ENTITY e \"x\">]>", "&e;", "$[ORVANE:Workspace]$", ":", "4294967295", "-1",
        "NumIterations", "ParameterHandling", "InputComponents", "FileNames", "objectName", "root", "\xff\xfe",
        "NMStreamingImageFileWriterWrapper", "NMScriptableKernelFilter2Wrapper", "NMImageReader"};

    NMLogger logger;
    QString lastLine;
    // The connection has no receiver object, so the lambda runs directly in the emitting call and
    // lastLine is up to date as soon as parseComponent returns.
    QObject::connect(&logger, &NMLogger::sendLogMsg, [&lastLine](const QString& line) { lastLine = line; });

    return nmfuzz::run(argc, argv, "modelfile_fuzz", seeds, tokens, [&](const std::string& input) {
        QFile f(fileName);
        // Truncating matters when an input is shorter than the one before, whose tail would
        // otherwise stay in the file.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        {
            return std::string("no file");
        }
        // The size is passed because a mutated input may hold zero bytes, at which a plain C
        // string would end.
        f.write(input.data(), static_cast<qint64>(input.size()));
        f.close();

        // Each input gets its own controller, so that components read from one file can't clash
        // with names from the next.
        auto controller = std::make_unique<NMModelController>();
        controller->setLogger(&logger);
        controller->updateSettings(QStringLiteral("ORVANEPath"), programFolder);
        controller->updateSettings(QStringLiteral("Workspace"), dir.path());
        // The root is in place before the file is read. Its name is among the tokens too, so a
        // mutated file can name a component that the controller already has.
        auto* root = new NMSequentialIterComponent();
        root->setObjectName(QStringLiteral("root"));
        controller->addComponent(root, nullptr);

        NMModelSerialiser reader;
        reader.setModelController(controller.get());
        reader.setLogger(&logger);
        // Clearing after the set-up and just before the reading means that a run that logs nothing
        // gives an empty text, not the line of the input before.
        lastLine.clear();
        const QMap<QString, QString> names = reader.parseComponent(fileName, nullptr, controller.get());
        // the outcome: how many components were read and how the reading ended, without the
        // words that change from input to input
        QString kind = lastLine.section(QLatin1Char(':'), 0, 1).left(60);
        // With three names and a last line "a: b: c" the outcome is "3 a: b": the text is cut at
        // the second colon and at 60 characters. A new count alone makes a new outcome, so larger
        // models also join the corpus.
        return std::to_string(names.size()) + " " + kind.toStdString();
    });
}
