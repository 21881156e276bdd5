#ifndef NMPLUGINTESTSUPPORT_H
#define NMPLUGINTESTSUPPORT_H

#include <string>
#include <vector>

#include <QSignalSpy>
#include <QStringList>

#include <gtest/gtest.h>

#include "nmGDALTestSupport.h"
#include "ogr_spatialref.h"

#include "NMLogger.h"
#include "NMMfwException.h"
#include "NMModelController.h"
#include "NMProcessFactory.h"
#include "NMSequentialIterComponent.h"
#include "NMStreamingImageFileWriterWrapper.h"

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
