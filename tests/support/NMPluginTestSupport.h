#ifndef NMPLUGINTESTSUPPORT_H
#define NMPLUGINTESTSUPPORT_H

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QProcess>
#include <QSignalSpy>
#include <QStringList>
#include <QTextCodec>

#include <gtest/gtest.h>

#include "nmGDALTestSupport.h"
#include "ogr_spatialref.h"

#include "NMLogger.h"
#include "NMMfwException.h"
#include "NMModelController.h"
#include "NMProcessFactory.h"
#include "NMSequentialIterComponent.h"
#include "NMPixelTypeNames.h"
#include "NMStreamingImageFileWriterWrapper.h"
#include "NMWrapperFactory.h"
#include "nmPixelTypes.h"

namespace nmplugintest
{
/** The grid of the test images: 30 m pixels, north up. */
constexpr double geoTransform[6] = {350000.0, 30.0, 0.0, 5800000.0, 0.0, -30.0};

inline std::string utmWkt()
{
    OGRSpatialReference srs;
    srs.importFromEPSG(32633);
    char* wkt = nullptr;
    srs.exportToWkt(&wkt);
    const std::string out(wkt);
    CPLFree(wkt);
    return out;
}

/*! A float GeoTIFF on the test grid with a three-row attribute table (kept in its .aux.xml). */
inline std::vector<double> makeGeoTIFF(const std::string& file, int cols, int rows, const char* firstClass)
{
    nmtest::DatasetPtr ds = nmtest::create(file, "GTiff", cols, rows, 1, GDT_Float32);
    std::vector<double> values(static_cast<std::size_t>(cols * rows));
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        values[i] = 0.5 * static_cast<double>(i % 7);
    }
    nmtest::fill(ds.get(), 1, values);
    ds->SetGeoTransform(const_cast<double*>(geoTransform));
    ds->SetProjection(utmWkt().c_str());
    GDALDefaultRasterAttributeTable rat;
    rat.CreateColumn("Value", GFT_Integer, GFU_Generic);
    rat.CreateColumn("Class", GFT_String, GFU_Generic);
    rat.CreateColumn("Share", GFT_Real, GFU_Generic);
    const char* classes[] = {firstClass, "forest", "urban"};
    for (int r = 0; r < 3; ++r)
    {
        rat.SetValue(r, 0, r);
        rat.SetValue(r, 1, classes[r]);
        rat.SetValue(r, 2, 0.25 * (r + 1));
    }
    EXPECT_EQ(ds->GetRasterBand(1)->SetDefaultRAT(&rat), CE_None);
    return values;
}

/*! The first class name of band 1's table, or "" without a table. */
inline std::string firstClass(const std::string& file)
{
    nmtest::DatasetPtr ds = nmtest::open(file);
    EXPECT_NE(ds, nullptr) << file;
    const GDALRasterAttributeTable* rat = ds != nullptr ? ds->GetRasterBand(1)->GetDefaultRAT() : nullptr;
    return rat != nullptr && rat->GetRowCount() > 0 ? rat->GetValueAsString(0, 1) : "";
}

inline double firstPixel(const std::string& file)
{
    nmtest::DatasetPtr ds = nmtest::open(file);
    EXPECT_NE(ds, nullptr) << file;
    return ds != nullptr ? nmtest::pixels(ds.get(), 1).at(0) : -1.0;
}

/** The pixel values of a file with their grid, as GDAL reads them. */
struct Grid
{
    int cols = 0;
    int rows = 0;
    double gt[6] = {0, 0, 0, 0, 0, 0};
    std::vector<double> values;
};

inline Grid readGrid(const std::string& file)
{
    Grid g;
    nmtest::DatasetPtr ds = nmtest::open(file);
    EXPECT_NE(ds, nullptr) << file;
    if (ds != nullptr)
    {
        g.cols = ds->GetRasterXSize();
        g.rows = ds->GetRasterYSize();
        EXPECT_EQ(ds->GetGeoTransform(g.gt), CE_None);
        g.values = nmtest::pixels(ds.get(), 1);
    }
    return g;
}

/** Same size, grid and pixels. */
inline void expectSameGrid(const Grid& actual, const Grid& expected)
{
    ASSERT_EQ(actual.cols, expected.cols);
    ASSERT_EQ(actual.rows, expected.rows);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_DOUBLE_EQ(actual.gt[i], expected.gt[i]) << "geo-transform entry " << i;
    }
    EXPECT_EQ(actual.values, expected.values);
}

/** The text of \a file (a log the engine wrote), or "<missing>". */
inline QString fileText(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
}

/** Makes Latin-1 the locale's encoding of file names while it lives: a name with "\u00e9" is
 *  then the byte 0xE9 on disk, and its UTF-8 text (0xC3 0xA9) names another file. */
class Latin1FileNames
{
public:
    Latin1FileNames() : mOld(QTextCodec::codecForLocale())
    {
        QTextCodec::setCodecForLocale(QTextCodec::codecForName("ISO-8859-1"));
    }
    ~Latin1FileNames() { QTextCodec::setCodecForLocale(mOld); }
    Latin1FileNames(const Latin1FileNames&) = delete;
    Latin1FileNames& operator=(const Latin1FileNames&) = delete;

private:
    QTextCodec* mOld;
};

/** The C++ name of \a type as the compiler spells it, to tell which typed filter a dispatch made. */
inline std::string demangled(const std::type_info& type)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 ? name.get() : type.name();
}

/** The C++ name of the pixel type of the IO code \a code. */
inline std::string pixelName(int code)
{
    std::string name;
    NMDispatchPixel(static_cast<otb::ImageIOBase::IOComponentType>(code),
                    [&](auto pixel) { name = NMPixelTypeName<typename decltype(pixel)::Type>::name; });
    return name;
}

/** The IO code of the pixel type \a T. */
template <class T>
int codeOf()
{
    int code = otb::ImageIOBase::UNKNOWNCOMPONENTTYPE;
#define NM_CODE_OF(c, P)                                                                                         \
    if (std::is_same<T, P>::value)                                                                               \
    {                                                                                                            \
        code = c;                                                                                                \
    }
    NM_FOR_EACH_PIXEL_TYPE(NM_CODE_OF)
#undef NM_CODE_OF
    return code;
}

/** The component type users speak for the IO code \a code (1 to 10). */
inline NMItkDataObjectWrapper::NMComponentType nmType(int code)
{
    return NMItkDataObjectWrapper::mapItkToNMComponentType(static_cast<otb::ImageIOBase::IOComponentType>(code));
}

/** Whether \a type reaches a process as a pixel type of its filters (anything but unknown and text). */
inline bool namesAPixelType(NMItkDataObjectWrapper::NMComponentType type)
{
    return type != NMItkDataObjectWrapper::NM_UNKNOWN && type != NMItkDataObjectWrapper::NM_STRING;
}

/** \a proc makes no filter for its pixel type and dimension count: instantiating it raises
 *  nothing, logs nothing and leaves it without filter, initialised as \a initialised says, with
 *  an output without image when initialised and none otherwise; its update then logs the one
 *  error of a process without a filter and throws nothing. */
inline void expectNoFilter(NMProcess& proc, bool initialised)
{
    NMLogger logger;
    QStringList lines;
    QObject::connect(&logger, &NMLogger::sendLogMsg, [&lines](const QString& line) { lines << line; });
    proc.setLogger(&logger);
    EXPECT_NO_THROW(proc.instantiateObject());
    EXPECT_TRUE(lines.isEmpty()) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(proc.isInitialised(), initialised);
    EXPECT_EQ(proc.getInternalProc(), nullptr);
    const QSharedPointer<NMItkDataObjectWrapper> out = proc.getOutput(0);
    if (initialised)
    {
        ASSERT_FALSE(out.isNull());
        EXPECT_EQ(out->getDataObject(), nullptr);
    }
    else
    {
        EXPECT_TRUE(out.isNull());
    }
    EXPECT_NO_THROW(proc.update());
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().contains(QStringLiteral(": Update failed! Either the process object is not "
                                                      "initialised or itk::ProcessObject is NULL and ::update() "
                                                      "is not re-implemented!")))
        << lines.first().toStdString();
    proc.setLogger(nullptr);
}

/** Links \a proc for its host's current step: the description of the NMMfwException linking
 *  throws, which must be of \a type, or "" without one; \a diagnostics receives what linking
 *  wrote to the standard error stream, \a source the exception's source. */
inline std::string linkError(NMProcess& proc, const NMProcess::Repository& repo, NMMfwException::ExceptionType type,
                             std::string* diagnostics = nullptr, std::string* source = nullptr)
{
    ::testing::internal::CaptureStderr();
    std::string error;
    try
    {
        proc.linkInPipeline(0, repo);
    }
    catch (const NMMfwException& e)
    {
        EXPECT_EQ(e.getType(), type) << e.getDescription();
        error = e.getDescription();
        if (source != nullptr)
        {
            *source = e.getSource();
        }
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    if (diagnostics != nullptr)
    {
        *diagnostics = err;
    }
    return error;
}

/** For a process over an input pixel type, an output pixel type and a dimension count: each of
 *  the 300 cases makes its own filter, of the class that \a filterName spells for the pixel type
 *  names and the dimension count. */
template <class TWrapper, class TFilterName>
void expectAFilterPerPixelTypePair(TFilterName&& filterName)
{
    std::set<std::string> made;
    for (int in = otb::ImageIOBase::UCHAR; in <= otb::ImageIOBase::DOUBLE; ++in)
    {
        for (int out = otb::ImageIOBase::UCHAR; out <= otb::ImageIOBase::DOUBLE; ++out)
        {
            for (unsigned int dims = 1; dims <= 3; ++dims)
            {
                TWrapper w;
                w.setInputNMComponentType(nmType(in));
                w.setOutputNMComponentType(nmType(out));
                w.setOutputNumDimensions(dims);
                w.instantiateObject();
                ASSERT_TRUE(w.isInitialised());
                ASSERT_NE(w.getInternalProc(), nullptr);
                const std::string name = demangled(typeid(*w.getInternalProc()));
                EXPECT_EQ(name, filterName(pixelName(in), pixelName(out), dims));
                made.insert(name);
            }
        }
    }
    EXPECT_EQ(made.size(), 300u);
}

/** For expectAFilterPerPixelTypePair: the C++ names of the filter template \a filter over an input
 *  and an output image, "otb::<filter><otb::Image<in, Du>, otb::Image<out, Du> >". */
inline auto imagePairFilterName(const std::string& filter)
{
    return [filter](const std::string& in, const std::string& out, unsigned int dims) {
        const std::string d = std::to_string(dims) + "u>";
        return "otb::" + filter + "<otb::Image<" + in + ", " + d + ", otb::Image<" + out + ", " + d + " >";
    };
}

/** What a process does for a pixel type or dimension count it has no filter for, \a type being
 *  the pixel type it was given: the one place that states it for the outside cases of every
 *  plug-in. */
inline void expectOutside(NMProcess& proc, NMItkDataObjectWrapper::NMComponentType type)
{
    expectNoFilter(proc, namesAPixelType(type));
}

/** Types and dimension counts for which a process over one pixel type has no filter; each
 *  plug-in's test runs them under its own name (outsideName). */
struct OutsideCase
{
    const char* label;
    NMItkDataObjectWrapper::NMComponentType type;
    unsigned int dims;
};

inline void PrintTo(const OutsideCase& c, std::ostream* os)
{
    *os << c.label;
}

/** The cases of every process over one pixel type, then \a extra. */
inline auto outsideCases(const std::vector<OutsideCase>& extra = {})
{
    std::vector<OutsideCase> cases = {OutsideCase{"TypeNotSet", NMItkDataObjectWrapper::NM_UNKNOWN, 2},
                                      OutsideCase{"StringPixels", NMItkDataObjectWrapper::NM_STRING, 2},
                                      OutsideCase{"FourDimensions", NMItkDataObjectWrapper::NM_FLOAT, 4}};
    cases.insert(cases.end(), extra.begin(), extra.end());
    return ::testing::ValuesIn(cases);
}

inline std::string outsideName(const ::testing::TestParamInfo<OutsideCase>& info)
{
    return info.param.label;
}

/** Types and dimension counts for which a process over pixel type pairs has no filter. */
struct PixelPairOutsideCase
{
    const char* label;
    NMItkDataObjectWrapper::NMComponentType in;
    NMItkDataObjectWrapper::NMComponentType out;
    unsigned int dims;
};

inline void PrintTo(const PixelPairOutsideCase& c, std::ostream* os)
{
    *os << c.label;
}

inline auto pixelPairOutsideCases()
{
    return ::testing::Values(
        PixelPairOutsideCase{"NoInputType", NMItkDataObjectWrapper::NM_UNKNOWN, NMItkDataObjectWrapper::NM_FLOAT, 2},
        PixelPairOutsideCase{"NoOutputType", NMItkDataObjectWrapper::NM_UCHAR, NMItkDataObjectWrapper::NM_UNKNOWN, 2},
        PixelPairOutsideCase{"StringInput", NMItkDataObjectWrapper::NM_STRING, NMItkDataObjectWrapper::NM_FLOAT, 2},
        PixelPairOutsideCase{"FourDimensions", NMItkDataObjectWrapper::NM_FLOAT, NMItkDataObjectWrapper::NM_FLOAT, 4},
        PixelPairOutsideCase{"NoDimension", NMItkDataObjectWrapper::NM_INT, NMItkDataObjectWrapper::NM_UCHAR, 0});
}

inline std::string pixelPairOutsideName(const ::testing::TestParamInfo<PixelPairOutsideCase>& info)
{
    return info.param.label;
}

/** The process factory of the program, loading the plug-ins of the build's lib folder. */
inline NMProcessFactory& processFactory()
{
    NMProcessFactory& factory = NMProcessFactory::instance();
    if (factory.getOrvanePath().isEmpty())
    {
        factory.setOrvanePath(QStringLiteral(NM_PLUGIN_BIN_DIR));
    }
    return factory;
}

/** The plug-in \a library of <build>/lib offers \a TWrapper as \a alias (a sink when \a sink)
 *  to the process factory, and its entry point returns a new \a TFactory without parent whose
 *  processes have no parent either. */
template <class TWrapper, class TFactory>
void expectPlugin(const char* library, const char* className, const char* alias, bool sink)
{
    NMProcessFactory& factory = processFactory();
    EXPECT_TRUE(factory.getRegisteredComponents().contains(QLatin1String(alias)));
    EXPECT_EQ(factory.procNameFromAlias(QLatin1String(alias)), QLatin1String(className));
    EXPECT_EQ(factory.isSink(QLatin1String(alias)), sink);
    std::unique_ptr<NMProcess> made(factory.createProcess(QLatin1String(className)));
    ASSERT_NE(qobject_cast<TWrapper*>(made.get()), nullptr);
    EXPECT_EQ(made->isSink(), sink);

    QLibrary lib(QStringLiteral(NM_PLUGIN_LIB_DIR "/%1").arg(QLatin1String(library)));
    const auto create = reinterpret_cast<NM_CREATE_FACTORY_FUNC>(lib.resolve("createWrapperFactory"));
    ASSERT_NE(create, nullptr) << lib.errorString().toStdString();
    std::unique_ptr<NMWrapperFactory> first(create());
    std::unique_ptr<NMWrapperFactory> second(create());
    ASSERT_NE(qobject_cast<TFactory*>(first.get()), nullptr);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->parent(), nullptr);
    EXPECT_EQ(first->getWrapperClassName(), QLatin1String(className));
    EXPECT_EQ(first->getComponentAlias(), QLatin1String(alias));
    EXPECT_EQ(first->isSinkProcess(), sink);
    EXPECT_TRUE(first->getComponentInfo().isEmpty());
    std::unique_ptr<NMProcess> proc(first->createWrapper());
    ASSERT_NE(qobject_cast<TWrapper*>(proc.get()), nullptr);
    EXPECT_EQ(proc->parent(), nullptr);
}

// for the test folders that run models through the engine program
#ifdef NM_ENGINE_PATH
/** The outcome of one run of the engine program. */
struct NMEngineRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

/** Runs the engine (NM_ENGINE_PATH) with \a args and the environment entries \a extraEnv
 *  (name=value), its settings kept in \a home; a run that takes longer than a minute is killed
 *  and reported with exit code -1. */
/** Starts the engine in \a p as runEngine does. */
inline void startEngine(QProcess& p, const QStringList& args, const QString& home, const QStringList& extraEnv = {})
{
    QDir(home).mkpath(QStringLiteral(".config"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const QString& entry : extraEnv)
    {
        env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    }
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(home).filePath(QStringLiteral(".config")));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(NM_ENGINE_PATH), args);
}

inline NMEngineRun runEngine(const QStringList& args, const QString& home, const QStringList& extraEnv = {})
{
    QProcess p;
    startEngine(p, args, home, extraEnv);
    NMEngineRun run;
    if (!p.waitForFinished(60000))
    {
        p.kill();
        p.waitForFinished();
        return run;
    }
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.out = QString::fromUtf8(p.readAllStandardOutput());
    run.err = QString::fromUtf8(p.readAllStandardError());
    return run;
}
#endif

/** A model in a fresh folder: the aggregate "root" holding the components the test adds; the
 *  writers come from the plug-in through the process factory. */
class NMWriterModelTest : public nmtest::NMGDALTest
{
protected:
    void SetUp() override
    {
        nmtest::NMGDALTest::SetUp();
        root = new NMSequentialIterComponent();
        root->setObjectName(QStringLiteral("root"));
        ctrl.addComponent(root);
    }

    /** A writer component named \a name (the sink alias makes it a pipeline end). */
    NMStreamingImageFileWriterWrapper* addWriter(const QString& name, const QStringList& inputs)
    {
        auto* writer = qobject_cast<NMStreamingImageFileWriterWrapper*>(
            processFactory().createProcess(QStringLiteral("NMStreamingImageFileWriterWrapper")));
        EXPECT_NE(writer, nullptr);
        addProcess(name, writer, inputs);
        return writer;
    }

    template <class TProcess>
    TProcess* addProcess(const QString& name, TProcess* proc, const QStringList& inputs = QStringList())
    {
        auto* comp = new NMSequentialIterComponent();
        comp->setObjectName(name);
        comp->setProcess(proc);
        if (!inputs.isEmpty())
        {
            comp->setInputs({inputs});
        }
        EXPECT_EQ(ctrl.addComponent(comp, root), name);
        return proc;
    }

    /** Links \a proc for the root's current step; the provenance attributes it recorded. */
    QStringList linkStep(NMProcess* proc)
    {
        proc->linkInPipeline(0, ctrl.getRepository());
        return proc->getRunTimeParaProvN();
    }

    /** The description of the parameter error that linking \a proc throws, or "" when it throws
     *  none; the error names the component that holds the process. */
    std::string linkParameterError(NMProcess* proc)
    {
        try
        {
            linkStep(proc);
        }
        catch (const NMMfwException& e)
        {
            EXPECT_EQ(e.getType(), NMMfwException::NMProcess_InvalidParameter);
            EXPECT_EQ(e.getSource(), proc->parent()->objectName().toStdString());
            return e.getDescription();
        }
        return std::string();
    }

    /** The provenance attribute "nm:<key>=..." that \a proc recorded last, or "". */
    static QString provenanceAttribute(const NMProcess* proc, const QString& key)
    {
        for (const QString& attr : proc->getRunTimeParaProvN())
        {
            if (attr.startsWith(QStringLiteral("nm:%1=").arg(key)))
            {
                return attr;
            }
        }
        return QString();
    }

    /** Runs the model; the error lines it logged. */
    QStringList run()
    {
        ctrl.executeModel(QStringLiteral("root"));
        QStringList errors;
        for (const QList<QVariant>& args : logSpy)
        {
            if (args.at(0).toString().contains(QLatin1String("ERROR")))
            {
                errors << args.at(0).toString();
            }
        }
        return errors;
    }

    /** Runs the model while files may grow to 16 KB only, as on a full disk, with the image
     *  libraries' notes on standard error kept from the test's output; the error lines it
     *  logged. */
    QStringList runOnAFullDisk()
    {
        nmtest::FileSizeLimit limit(16 * 1024);
        EXPECT_TRUE(limit.isSet());
        ::testing::internal::CaptureStderr();
        const QStringList errors = run();
        ::testing::internal::GetCapturedStderr();
        return errors;
    }

    /** The provenance statements of one kind ("entity(", "wasGeneratedBy(") that name images. */
    QStringList imageRecords(const QString& kind) const
    {
        QStringList records;
        for (const QList<QVariant>& args : provSpy)
        {
            const QString stmt = args.at(0).toString();
            if (stmt.startsWith(kind) && stmt.contains(QLatin1String("img:")))
            {
                records << stmt;
            }
        }
        return records;
    }

    QString qpath(const std::string& name) const { return QString::fromStdString(path(name)); }

    NMModelController ctrl;
    NMSequentialIterComponent* root = nullptr;
    QSignalSpy logSpy{ctrl.getLogger(), &NMLogger::sendLogMsg};
    QSignalSpy provSpy{ctrl.getLogger(), &NMLogger::sendProvN};
};

} // namespace nmplugintest

#endif
