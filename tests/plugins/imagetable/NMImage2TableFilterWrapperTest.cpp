#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "NMImage2TableFilterWrapper.h"
#include "NMImage2TableFilterWrapperFactory.h"
#include "NMImageReader.h"
#include "NMPluginTestSupport.h"

namespace
{

TEST(NMImage2TablePlugin, IsLoadedFromTheLibFolderAsImage2Table)
{
    nmplugintest::expectPlugin<NMImage2TableFilterWrapper, NMImage2TableFilterWrapperFactory>(
        "libimagetableplugin.so", "NMImage2TableFilterWrapper", "Image2Table", false);
}

TEST(NMImage2TableFilterWrapper, FreshProcessShowsItsPropertiesOnly)
{
    NMImage2TableFilterWrapper w;
    EXPECT_EQ(w.objectName(), QStringLiteral("NMImage2TableFilterWrapper"));
    EXPECT_EQ(w.getParameterHandling(), NMProcess::NM_USE_UP);
    EXPECT_TRUE(w.getOutput(0).isNull());
    EXPECT_EQ(w.getUserProperty(QStringLiteral("NMInputComponentType")), QStringLiteral("PixelType"));
    EXPECT_EQ(w.getUserProperty(QStringLiteral("AuxVarNames")), QStringLiteral("AuxVarNames"));
    EXPECT_TRUE(w.getUserProperty(QStringLiteral("NMOutputComponentType")).isEmpty());
}

/** A 4 x 3 float GeoTIFF read by "ImageReader1", "Image2Table1" over it and a writer pulling
 *  the image through in strips. */
class NMImage2TableModel : public nmplugintest::NMWriterModelTest
{
protected:
    void SetUp() override
    {
        NMWriterModelTest::SetUp();
        nmtest::DatasetPtr ds = nmtest::create(path("in.tif"), "GTiff", 4, 3, 1, GDT_Float32);
        nmtest::fill(ds.get(), 1, {0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23});
        ds.reset();
        auto* reader = addProcess(QStringLiteral("ImageReader1"), new NMImageReader());
        reader->setFileNames({qpath("in.tif")});
        reader->setOutputNMComponentType(NMItkDataObjectWrapper::NM_FLOAT);

        proc = qobject_cast<NMImage2TableFilterWrapper*>(
            nmplugintest::processFactory().createProcess(QStringLiteral("NMImage2TableFilterWrapper")));
        ASSERT_NE(proc, nullptr);
        proc->setInputNMComponentType(NMItkDataObjectWrapper::NM_FLOAT);
        proc->setTableFileName({qpath("rows.ovd")});
        proc->setTableName({QStringLiteral("pixels")});
        proc->setImageVarName({QStringLiteral("val")});
        proc->setDimVarNames({{QStringLiteral("x"), QStringLiteral("y")}});
        addProcess(QStringLiteral("Image2Table1"), proc, {QStringLiteral("ImageReader1")});

        NMStreamingImageFileWriterWrapper* writer = addWriter(QStringLiteral("ImageWriter1"), {QStringLiteral("Image2Table1")});
        writer->setInputNMComponentType(NMItkDataObjectWrapper::NM_FLOAT);
        writer->setOutputNMComponentType(NMItkDataObjectWrapper::NM_FLOAT);
        writer->setFileNames({qpath("out.tif")});
    }

    std::string query(const std::string& sql)
    {
        sqlite3* db = nullptr;
        std::string out;
        sqlite3_open_v2(path("rows.ovd").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        {
            out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        }
        else
        {
            out = sqlite3_errmsg(db);
        }
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return out;
    }

    NMImage2TableFilterWrapper* proc = nullptr;
};

TEST_F(NMImage2TableModel, ThePulledImageLeavesOneRowPerPixelAndPassesThroughUnchanged)
{
    proc->setUpdateMode({QStringLiteral("yes")});
    const QStringList errors = run();
    QStringList all;
    for (const QList<QVariant>& args : logSpy)
    {
        all << args.at(0).toString();
    }
    EXPECT_TRUE(errors.isEmpty()) << all.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(query("SELECT count(*) || ',' || sum(val) || ',' || max(x_id) || ',' || max(y_id) FROM pixels;"),
              "12,138.0,3,2");
    EXPECT_EQ(nmplugintest::firstPixel(path("out.tif")), 0.0);
    EXPECT_EQ(nmplugintest::readGrid(path("out.tif")).values.size(), 12u);

    QStringList records;
    for (const QList<QVariant>& args : provSpy)
    {
        records << args.at(0).toString();
    }
    EXPECT_TRUE(records.join(QLatin1Char('\n')).contains(QStringLiteral("nm:TableName=\"pixels\"")));
}

TEST_F(NMImage2TableModel, AStartIndexThatIsNoIntegerFailsTheLink)
{
    proc->setStartIndex({{QStringLiteral("10"), QStringLiteral("x")}});
    proc->instantiateObject();
    EXPECT_EQ(linkParameterError(proc), "Invalid value for 'StartIndex'!");
}

TEST_F(NMImage2TableModel, AnEmptyTableFileNameFailsTheRunAndWritesNothing)
{
    proc->setTableFileName({QString()});
    const QStringList errors = run();
    EXPECT_TRUE(errors.join(QLatin1Char('\n')).contains(QStringLiteral("Please specify a 'TableFileName'!")))
        << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(nmtest::fileExists(path("rows.ovd")));
}

} // namespace
