/*
 * Checks how the controller finds the table behind a component and lists its columns, both
 * directly and through the hasAttribute function in expressions. A data buffer or table reader
 * that holds no table yet is run on demand, unless the caller passes false or a model is already
 * running; an image reader's attribute table is read without a run. The tests tell these paths
 * apart by counting "Model completed in" lines in the log and by looking at whether the buffer's
 * output is still null.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "gdal_priv.h"
#include "gdal_rat.h"

#include "NMDataComponent.h"
#include "NMImageReader.h"
#include "NMStubProcess.h"
#include "NMTableReader.h"
#include "NMTableTestFixture.h"

namespace
{
const QStringList kColumns{QStringLiteral("rowidx"), QStringLiteral("value")};
} // namespace

/*! DataBuffer1, fed by Source with the landuse table, inside the aggregate Loop. */
class NMComponentTableQueryTest : public NMTableTestFixture
{
protected:
    // Source gets its table here but the buffer is not run, so each test starts with an empty
    // buffer that has one input for its first step.
    NMComponentTableQueryTest()
    {
        loop = add(new NMTestAggregate(QStringLiteral("Loop")), QStringLiteral("Loop"));
        source = add(new NMTableSource(QStringLiteral("Source")), QStringLiteral("Source"), loop);
        source->output = wrap(landuseTable());
        buffer = add(new NMDataComponent(), QStringLiteral("DataBuffer1"), loop);
        buffer->setInputs({{QStringLiteral("Source")}});
    }

    QStringList columns(const QString& name)
    {
        return ctrl.getDataComponentProperties(name, NMModelController::NM_DATAPROP_COLUMNS);
    }

    NMTestAggregate* loop = nullptr;
    NMTableSource* source = nullptr;
    NMDataComponent* buffer = nullptr;
};

TEST_F(NMComponentTableQueryTest, AnEmptyBufferIsRunFirstAndGivesItsColumnsInOrder)
{
    ASSERT_TRUE(buffer->getOutput(0u).isNull());
    EXPECT_EQ(columns(QStringLiteral("DataBuffer1")), kColumns) << log();
    // The controller hands out the very table object the source holds, not a copy of it.
    EXPECT_EQ(ctrl.getComponentTable(buffer).GetPointer(), source->output->getOTBTab().GetPointer());
    // held now: asking again runs nothing
    const int runs = count(QStringLiteral("Model completed in"));
    EXPECT_EQ(columns(QStringLiteral("DataBuffer1")), kColumns);
    EXPECT_EQ(count(QStringLiteral("Model completed in")), runs);
}

// Asker queries the buffer from inside its own update, while the controller is busy. The nested
// run is refused with one log line and the query returns an empty list.
TEST_F(NMComponentTableQueryTest, DuringARunTheEmptyBufferIsNotRunAndHasNoColumns)
{
    QStringList duringRun;
    auto* asker = add(new NMTestComponent(QStringLiteral("Asker")), QStringLiteral("Asker"));
    // The added "asked" entry proves that the callback was reached; without it an empty list could
    // also mean that the query never took place.
    asker->onUpdate = [&] { duringRun = columns(QStringLiteral("DataBuffer1")); duringRun << QStringLiteral("asked"); };
    ctrl.executeModel(QStringLiteral("Asker"));

    EXPECT_EQ(duringRun, QStringList{QStringLiteral("asked")});
    EXPECT_TRUE(buffer->getOutput(0u).isNull());
    EXPECT_EQ(count(QStringLiteral("There is already a model running!")), 1) << log();
}

// Passing false limits a query to what is already there: it gives nothing while the buffer is
// empty and the columns once an ordinary run has filled it.
TEST_F(NMComponentTableQueryTest, APresentOnlyQueryRunsNothing)
{
    const int runs = count(QStringLiteral("Model completed in"));
    EXPECT_TRUE(ctrl.getComponentTable(buffer, false).IsNull());
    EXPECT_TRUE(ctrl.getDataComponentProperties(buffer, NMModelController::NM_DATAPROP_COLUMNS, false).isEmpty());
    EXPECT_TRUE(buffer->getOutput(0u).isNull()) << "the buffer is not run";
    EXPECT_EQ(count(QStringLiteral("Model completed in")), runs) << log();

    // once the buffer holds its table, the query gives it without running again
    ctrl.executeModel(QStringLiteral("DataBuffer1"));
    const int afterRun = count(QStringLiteral("Model completed in"));
    EXPECT_EQ(ctrl.getDataComponentProperties(buffer, NMModelController::NM_DATAPROP_COLUMNS, false), kColumns) << log();
    EXPECT_EQ(count(QStringLiteral("Model completed in")), afterRun);
}

// Source does hold a table as its output, yet it gives none here, just like a null component and
// an aggregate around a process that does not read tables.
TEST_F(NMComponentTableQueryTest, ComponentsWithoutTableGiveNone)
{
    // an aggregate whose process is no reader
    auto* aggr = add(new NMTestAggregate(QStringLiteral("Filter")), QStringLiteral("Filter"));
    aggr->setProcess(new NMStubProcess(QStringLiteral("NMStubProcess")));
    EXPECT_TRUE(columns(QStringLiteral("Filter")).isEmpty());
    EXPECT_TRUE(ctrl.getComponentTable(aggr).IsNull());
    EXPECT_TRUE(ctrl.getComponentTable(source).IsNull());
    EXPECT_TRUE(ctrl.getComponentTable(nullptr).IsNull());
}

TEST_F(NMComponentTableQueryTest, NullComponentAndOtherTypesLogADebugLine)
{
    EXPECT_TRUE(columns(QStringLiteral("nothing")).isEmpty());
    EXPECT_EQ(count(QStringLiteral("Failed fetching data component properties for NULL object!")), 1) << log();

    // The cast makes a property type other than columns. It is turned down before the buffer is
    // touched, so the output stays null.
    const auto otherType = static_cast<NMModelController::DataComponentPropertyType>(1);
    EXPECT_TRUE(ctrl.getDataComponentProperties(buffer, otherType).isEmpty());
    EXPECT_EQ(count(QStringLiteral("NMModelController::getDataComponentProperties() - unsupported property type!")), 1);
    EXPECT_TRUE(buffer->getOutput(0u).isNull());
}

/*! A 2 x 2 GeoTIFF whose band 1 has a table with the columns Value and Label. */
bool writeClassImage(const QString& fileName)
{
    GDALAllRegister();
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
    GDALDataset* ds = driver != nullptr ? driver->Create(fileName.toUtf8().constData(), 2, 2, 1, GDT_Byte, nullptr) : nullptr;
    if (ds == nullptr)
    {
        return false;
    }
    GDALDefaultRasterAttributeTable rat;
    rat.CreateColumn("Value", GFT_Integer, GFU_MinMax);
    rat.CreateColumn("Label", GFT_String, GFU_Name);
    // The table grows by a row when a value is set just past its end, so rows are filled in
    // ascending order: 0 is water, 1 is land.
    for (int r = 0; r < 2; ++r)
    {
        rat.SetValue(r, 0, r);
        rat.SetValue(r, 1, r == 0 ? "water" : "land");
    }
    const bool ok = ds->GetRasterBand(1)->SetDefaultRAT(&rat) == CE_None;
    // Closing the dataset makes GDAL write the image and its table to disk, so it must happen
    // before a reader opens the file.
    GDALClose(GDALDataset::ToHandle(ds));
    return ok;
}

TEST_F(NMComponentTableQueryTest, AnImageReaderGivesTheTableOfBandOne)
{
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("classes.tif"));
    ASSERT_TRUE(writeClassImage(image));
    auto* aggr = add(new NMSequentialIterComponent(), QStringLiteral("ImageReader1"));
    auto* reader = new NMImageReader();
    reader->setFileNames({image});
    aggr->setProcess(reader);

    const QStringList cols = columns(QStringLiteral("ImageReader1"));
    EXPECT_TRUE(cols.contains(QStringLiteral("Value")) && cols.contains(QStringLiteral("Label")))
        << cols.join(QLatin1Char(',')).toStdString() << log();
    // The column is called Label; asking for "label" shows that hasAttribute ignores case.
    EXPECT_EQ(ctrl.evalFunc(QStringLiteral("hasAttribute"), {QStringLiteral("ImageReader1"), QStringLiteral("label")}, loop),
              QStringLiteral("1"));
    // the reader's attribute table is read without a run, so a present-only query gives it too
    EXPECT_EQ(ctrl.getDataComponentProperties(aggr, NMModelController::NM_DATAPROP_COLUMNS, false), cols);

    // With a missing file the query returns an empty list and logs one error. The count covers the
    // whole test, so the earlier queries must have logged none.
    reader->setFileNames({dir.filePath(QStringLiteral("missing.tif"))});
    EXPECT_TRUE(columns(QStringLiteral("ImageReader1")).isEmpty());
    EXPECT_EQ(count(QStringLiteral("ERROR")), 1) << log();
    EXPECT_EQ(lines.filter(QStringLiteral("ERROR")).value(0).contains(QStringLiteral("Model Controller: ")), true) << log();
}

// The count of completed runs tells the three queries apart: it stays 0 when running is not
// allowed, becomes 1 when the columns are first needed, and stays 1 once the output is there.
TEST_F(NMComponentTableQueryTest, ATableReaderIsRunForItsTableOnlyWhenRunningIsAllowed)
{
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("crops.csv"));
    {
        // The inner block destroys the QFile, which closes it and flushes the text before the
        // reader opens the same path.
        QFile file(csv);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("crop,yield\nwheat,7.5\n");
    }
    auto* aggr = add(new NMSequentialIterComponent(), QStringLiteral("TableReader1"));
    auto* reader = new NMTableReader();
    reader->setFileName({csv});
    aggr->setProcess(reader);

    // never read: a present-only query has nothing and runs nothing
    EXPECT_TRUE(ctrl.getComponentTable(aggr, false).IsNull());
    EXPECT_EQ(count(QStringLiteral("Model completed in")), 0) << log();

    const QStringList cols = columns(QStringLiteral("TableReader1"));
    EXPECT_TRUE(cols.contains(QStringLiteral("crop")) && cols.contains(QStringLiteral("yield")))
        << cols.join(QLatin1Char(',')).toStdString() << log();
    EXPECT_EQ(count(QStringLiteral("Model completed in")), 1);

    // the output of that run is there now
    EXPECT_EQ(ctrl.getDataComponentProperties(aggr, NMModelController::NM_DATAPROP_COLUMNS, false), cols);
    EXPECT_EQ(count(QStringLiteral("Model completed in")), 1);
}

struct HasAttributeCase
{
    const char* args;
    const char* expected;
};

void PrintTo(const HasAttributeCase& c, std::ostream* os)
{
    *os << c.args;
}

class NMHasAttributeCases : public NMComponentTableQueryTest, public ::testing::WithParamInterface<HasAttributeCase>
{
};

// Evaluates the function through a full expression, so splitting the arguments and trimming the
// blank after the comma are covered too. The buffer starts empty and is run when its columns are
// first needed.
TEST_P(NMHasAttributeCases, AnswersOneOnlyForAColumnOfTheComponentsTable)
{
    // the requesting aggregate finds its members by UserID
    buffer->setUserID(QStringLiteral("landuse"));
    const QString text = QStringLiteral("$[func:hasAttribute(%1)]$").arg(QString::fromLatin1(GetParam().args));
    EXPECT_EQ(ctrl.processStringParameter(loop, text).toStdString(), GetParam().expected) << log();
}

// Columns match without regard to case, and the component may be given by name or by UserID. An
// unknown column or component, a component without a table and a missing second argument each
// answer "0", not an error text.
INSTANTIATE_TEST_SUITE_P(Args, NMHasAttributeCases,
                         ::testing::Values(HasAttributeCase{"DataBuffer1, VALUE", "1"},
                                           HasAttributeCase{"DataBuffer1, rowidx", "1"},
                                           HasAttributeCase{"DataBuffer1, area", "0"},
                                           HasAttributeCase{"landuse, Value", "1"},
                                           HasAttributeCase{"nothing, value", "0"},
                                           HasAttributeCase{"Source, value", "0"},
                                           HasAttributeCase{"DataBuffer1", "0"}));

// The same arguments are evaluated twice: without a host the component cannot be looked up and the
// answer is "0", while with Loop as host it is "1".
TEST_F(NMComponentTableQueryTest, HasAttributeWithoutHostIsZero)
{
    EXPECT_EQ(ctrl.evalFunc(QStringLiteral("hasAttribute"), {QStringLiteral("DataBuffer1"), QStringLiteral("value")},
                            nullptr),
              QStringLiteral("0"));
    EXPECT_EQ(ctrl.evalFunc(QStringLiteral("hasAttribute"), {QStringLiteral("DataBuffer1"), QStringLiteral("value")}, loop),
              QStringLiteral("1"));
}
