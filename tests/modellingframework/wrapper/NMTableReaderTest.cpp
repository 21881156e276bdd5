/*
 * Tests a table reader process directly, without running a whole model: the shared fixture hosts
 * it in an aggregate, and run() links and updates it for one iteration step. The tests cover the
 * import of a flat file, the opening of a named table in a database, and the exceptions for early
 * access and for a parameter that can't be resolved. Results are read from the wrapped table and
 * from the provenance statements.
 */
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "NMMfwException.h"
#include "NMReaderTestSupport.h"
#include "NMTableReader.h"
#include "otbSQLiteTable.h"

namespace
{

class NMTableReaderTest : public nmtest::NMReaderFixture<NMTableReader>
{
protected:
    // SetUp() of the base fixture names the aggregate with this, and the exception texts below
    // repeat it.
    QString hostName() const override { return QStringLiteral("TableReader1"); }

    QString csv(const std::string& name)
    {
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the reader opens it.
        std::ofstream(path(name)) << "id,value\n1,10.5\n2,20.5\n3,30.5\n";
        return file(name);
    }
};

TEST_F(NMTableReaderTest, GetOutputBeforeInitialisationThrows)
{
    try
    {
        proc->getOutput(3);
        // Reached only if getOutput() returns; without it a missing exception would pass
        // unnoticed.
        FAIL() << "no exception";
    }
    catch (const NMMfwException& e)
    {
        EXPECT_EQ(e.getType(), NMMfwException::NMProcess_UninitialisedProcessObject);
        EXPECT_EQ(e.getSource(), "TableReader1");
        EXPECT_EQ(e.getDescription(), "TableReader1: NMTableReader::getOutput(3) failed - Object not initialised!");
    }
}

TEST_F(NMTableReaderTest, ImportsAFlatFileWithoutTableName)
{
    const QString f = csv("values.csv");
    proc->setFileName({f});
    run();

    EXPECT_EQ(proc->getRunTimeParaProvN(),
              (QStringList{QStringLiteral("nm:CreateTable=\"false\""), QStringLiteral("nm:FileName=\"%1\"").arg(f),
                           QStringLiteral("nm:TableName=\"\"")}));
    QSharedPointer<NMItkDataObjectWrapper> out = proc->getOutput(0);
    // A table wrapper carries no image, so the data object is null while the table is set.
    EXPECT_EQ(out->getDataObject(), nullptr);
    ASSERT_TRUE(out->getOTBTab().IsNotNull());
    EXPECT_EQ(out->getOTBTab()->GetNumRows(), 3);
    // ColumnExists() gives the column's index, and a negative number if there is none.
    EXPECT_GE(out->getOTBTab()->ColumnExists("value"), 0);

    // every call wraps the one table anew, whatever the index
    QSharedPointer<NMItkDataObjectWrapper> other = proc->getOutput(3);
    EXPECT_NE(other, out);
    EXPECT_EQ(other->getOTBTab().GetPointer(), out->getOTBTab().GetPointer());
    EXPECT_FALSE(spied(provSpy, QStringLiteral("db:values")).isEmpty());
}

TEST_F(NMTableReaderTest, OpensTheNamedTableOfADatabase)
{
    // an import leaves the database beside the file
    const QString f = csv("landuse.csv");
    proc->setFileName({f});
    run();
    auto* imported = dynamic_cast<otb::SQLiteTable*>(proc->getOutput(0)->getOTBTab().GetPointer());
    ASSERT_NE(imported, nullptr);
    // The path is copied out before reset(), after which the imported pointer is no longer used.
    const QString db = QString::fromStdString(imported->GetDbFileName());
    proc->reset();

    proc->setFileName({db});
    // The import named its table after the file, landuse.csv, and that is the name asked for here.
    proc->setTableName({QStringLiteral("landuse")});
    run();
    auto* opened = dynamic_cast<otb::SQLiteTable*>(proc->getOutput(0)->getOTBTab().GetPointer());
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->GetTableName(), "landuse");
    EXPECT_EQ(opened->GetNumRows(), 3);
    EXPECT_TRUE(proc->getRunTimeParaProvN().contains(QStringLiteral("nm:TableName=\"landuse\"")));
}

TEST_F(NMTableReaderTest, StepWithAFailedExpressionFails)
{
    proc->setFileName({csv("a.csv"), QStringLiteral("$[NoSuchComponent:FileName]$")});
    // Step 1 takes the plain file name and works; step 2 takes the second entry, whose component
    // doesn't exist.
    run(1);
    try
    {
        run(2);
        FAIL() << "no exception";
    }
    catch (const NMMfwException& e)
    {
        EXPECT_EQ(e.getType(), NMMfwException::NMProcess_InvalidParameter);
        EXPECT_NE(e.getDescription().find("'FileName'"), std::string::npos) << e.getDescription();
    }
    // provenance tells only what was applied
    EXPECT_EQ(proc->getRunTimeParaProvN(), QStringList{QStringLiteral("nm:CreateTable=\"false\"")});
}

} // namespace
