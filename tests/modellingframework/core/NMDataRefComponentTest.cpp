/*
 * Exercises NMDataRefComponent, which stands in for another data component named by its object
 * name or UserID. The fixture feeds a table from Source into the reference and not into
 * DataBuffer1, so data can only reach the buffer through the reference. The tests follow how the
 * name is resolved on linking, how updates, resets and cell requests are passed on, and what
 * happens when the name leads nowhere or the buffer is gone. Log messages are counted to see when
 * a resolution takes place.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "NMDataRefComponent.h"
#include "NMMfwException.h"
#include "NMParameterTable.h"
#include "NMTableTestFixture.h"

namespace
{
// The expected texts have to follow the component's messages word for word, since the tests search
// the log for them.
const QString kByName = QStringLiteral("NMDataRefComponent: Source component identified by component name rather than "
                                       "UserID, which is subject to change, if this model component is imported into "
                                       "a different model!");
const QString kUnresolved = QStringLiteral("NMDataRefComponent - source data component is NULL!");
const QString kNotUnique = QStringLiteral("NMDataRefComponent: The UserID of the source NMDataComponent is not unique!");

// One message serves both an unknown name and a component of the wrong kind, so the tests expect
// it for 'nothing' as well as for 'Source'.
QString notFound(const QString& name)
{
    return QStringLiteral("NMDataRefComponent: Specified source component '%1' couldn't be found is not a "
                          "DataBuffer (NMDataComponent)!")
        .arg(name);
}

} // namespace

/*! DataBuffer1 and a reference to it, fed by Source. */
class NMDataRefComponentTest : public NMTableTestFixture
{
protected:
    NMDataRefComponentTest()
    {
        buffer = add(new NMDataComponent(), QStringLiteral("DataBuffer1"));
        source = add(new NMTableSource(QStringLiteral("Source")), QStringLiteral("Source"));
        // The one wrapper is kept in source->output, so tests can recognise it by pointer in the
        // buffer and in the reference.
        source->output = wrap(landuseTable());
        ref = add(new NMDataRefComponent(), QStringLiteral("DataRef1"));
        // The name of the referenced component is left open here; each test sets it to choose how
        // it is resolved.
        ref->setInputs({{QStringLiteral("Source")}});
    }

    NMDataComponent* buffer = nullptr;
    NMTableSource* source = nullptr;
    NMDataRefComponent* ref = nullptr;
};

TEST_F(NMDataRefComponentTest, ByObjectNameTheUpdateFillsTheBufferAndWarnsAtEveryResolution)
{
    ref->setDataComponentName(QStringLiteral("DataBuffer1"));
    QSignalSpy bufferChanged(buffer, &NMDataComponent::NMDataComponentChanged);
    ref->update(ctrl.getRepository());

    ASSERT_FALSE(buffer->getOutput(0u).isNull()) << log();
    EXPECT_EQ(buffer->getOutput(0u), source->output);
    EXPECT_EQ(ref->getOutput(0u), buffer->getOutput(0u));
    EXPECT_EQ(ref->getOutput(QStringLiteral("any")), buffer->getOutput(0u));
    EXPECT_EQ(bufferChanged.count(), 1);
    // The warning belongs to the resolution, not to the update. The second update reuses the link
    // and adds none; after the reset the third resolves again and brings the count to 2.
    EXPECT_EQ(count(kByName), 1);

    ref->update(ctrl.getRepository());
    EXPECT_EQ(count(kByName), 1);
    ref->reset();
    ref->update(ctrl.getRepository());
    EXPECT_EQ(count(kByName), 2);
    EXPECT_EQ(ref->getOutput(0u), source->output);
    // the reference writes no provenance and logs no error on the way
    EXPECT_EQ(count(QStringLiteral("ERROR")), 0) << log();
}

TEST_F(NMDataRefComponentTest, ByUserIdOnlyAPlainDataBufferResolvesWithoutWarning)
{
    buffer->setUserID(QStringLiteral("landuse"));
    auto* table = add(new NMParameterTable(), QStringLiteral("ParameterTable"));
    // A parameter table can be referenced by its object name, as a later test does, but its UserID
    // must not resolve.
    table->setUserID(QStringLiteral("params"));

    ref->setDataComponentName(QStringLiteral("landuse"));
    ref->update(ctrl.getRepository());
    EXPECT_EQ(buffer->getOutput(0u), source->output) << log();
    EXPECT_EQ(count(kByName), 0);

    // Drops the link to the buffer, so that the next update resolves the new name.
    ref->reset();
    ref->setDataComponentName(QStringLiteral("params"));
    ref->update(ctrl.getRepository());
    EXPECT_EQ(count(notFound(QStringLiteral("params"))), 1) << log();
    // Nothing is thrown for an unresolved reference: the update logs the cause and the consequence
    // once each and leaves the output null.
    EXPECT_EQ(count(kUnresolved), 1);
    EXPECT_TRUE(ref->getOutput(0u).isNull());
}

TEST_F(NMDataRefComponentTest, UserIdOfTwoBuffersLeavesTheReferenceUnresolved)
{
    auto* twin = add(new NMDataComponent(), QStringLiteral("DataBuffer2"));
    buffer->setUserID(QStringLiteral("landuse"));
    twin->setUserID(QStringLiteral("landuse"));
    ref->setDataComponentName(QStringLiteral("landuse"));

    // Marks the end of the log so far, so that only lines from the update are checked, including
    // their order: the cause comes before the consequence.
    const int before = lines.size();
    ref->update(ctrl.getRepository());
    const QStringList logged = lines.mid(before);
    ASSERT_EQ(logged.size(), 2) << log();
    EXPECT_TRUE(logged.at(0).contains(kNotUnique));
    EXPECT_TRUE(logged.at(1).contains(kUnresolved));
    // Neither buffer may be filled, since choosing one of the two would be arbitrary.
    EXPECT_TRUE(buffer->getOutput(0u).isNull());
    EXPECT_TRUE(twin->getOutput(0u).isNull());

    // unresolved, the reference drops data instead of storing it anywhere
    ref->setNthInput(0, source->output, QString());
    // One message comes from the update above, the second from this attempt to store data.
    EXPECT_EQ(count(kUnresolved), 2);
    EXPECT_TRUE(ref->getOutput(0u).isNull());
}

TEST_F(NMDataRefComponentTest, NamesThatAreNoDataBufferDoNotResolve)
{
    // Covers a component that is no data buffer, a name that does not exist and the reference
    // itself.
    for (const QString& name : {QStringLiteral("Source"), QStringLiteral("nothing"), QStringLiteral("DataRef1")})
    {
        ref->setDataComponentName(name);
        ref->linkComponents(0, ctrl.getRepository());
        EXPECT_TRUE(ref->getOutput(0u).isNull()) << name.toStdString();
        // The log grows over the passes, so only a lower bound holds for every one of them.
        EXPECT_GE(count(kUnresolved), 1) << name.toStdString();
    }
    EXPECT_EQ(count(notFound(QStringLiteral("Source"))), 1) << log();
    EXPECT_EQ(count(notFound(QStringLiteral("nothing"))), 1);
    // a reference to itself would forward every request to itself
    EXPECT_EQ(count(QStringLiteral("Source component 'DataRef1' refers back to this reference!")), 1);
}

TEST_F(NMDataRefComponentTest, ResetEmptiesTheBufferButLeavesItLinked)
{
    buffer->setNthInput(0, wrap(landuseTable()), QString());
    // a buffer holding data links without inputs, and stays linked until its own reset
    buffer->linkComponents(0, ctrl.getRepository());
    // Without inputs the reference can link only because the buffer it refers to already holds
    // data.
    ref->setInputs({});
    ref->setDataComponentName(QStringLiteral("DataBuffer1"));
    ref->linkComponents(0, ctrl.getRepository());
    ASSERT_FALSE(ref->getOutput(0u).isNull());

    // The spies start after the setup, so each counts just the one signal caused by the reset.
    QSignalSpy bufferChanged(buffer, &NMDataComponent::NMDataComponentChanged);
    QSignalSpy refChanged(ref, &NMDataComponent::NMDataComponentChanged);
    ref->reset();
    EXPECT_TRUE(buffer->getOutput(0u).isNull());
    EXPECT_TRUE(ref->getOutput(0u).isNull());
    EXPECT_EQ(bufferChanged.count(), 1);
    EXPECT_EQ(refChanged.count(), 1);
    // The buffer now has neither data nor inputs, so linking afresh would throw. That it does not
    // shows it is still linked.
    EXPECT_NO_THROW(buffer->linkComponents(0, ctrl.getRepository()));

    // now neither holds data, so the reference without inputs cannot link
    try
    {
        ref->linkComponents(0, ctrl.getRepository());
        ADD_FAILURE() << "no exception";
    }
    catch (const NMMfwException& e)
    {
        EXPECT_EQ(e.getType(), NMMfwException::NMDataComponent_InvalidParameter);
        EXPECT_EQ(e.getDescription(), "List of input specs is empty!");
        EXPECT_EQ(e.getSource(), "DataRef1");
    }
}

// A plain buffer is emptied through its reference, but a parameter table must keep the very same
// wrapper.
TEST_F(NMDataRefComponentTest, ResetLeavesAReferencedParameterTableItsTable)
{
    auto* table = add(new NMParameterTable(), QStringLiteral("ParameterTable"));
    table->setNthInput(0, wrap(landuseTable()), QString());
    const auto held = table->getOutput(0u);
    ref->setInputs({});
    ref->setDataComponentName(table->objectName());
    ref->linkComponents(0, ctrl.getRepository());
    ASSERT_EQ(ref->getOutput(0u), held);

    ref->reset();
    EXPECT_EQ(table->getOutput(0u), held);
}

TEST_F(NMDataRefComponentTest, CellsReadTheBufferTableInTheReferenceName)
{
    // The errors below name DataRef1, the component that was asked, although the cells come from
    // the table of DataBuffer1.
    ref->setDataComponentName(QStringLiteral("DataBuffer1"));
    // the buffer is empty, so the request runs the reference's update first
    EXPECT_EQ(ref->getModelParameter(QStringLiteral("value:2")), QVariant(QStringLiteral("urban"))) << log();
    // Text that is no whole number is looked up as a value, and the answer is the number of its
    // row.
    EXPECT_EQ(ref->getModelParameter(QStringLiteral("value:water")), QVariant(qlonglong(3)));
    EXPECT_EQ(ref->getModelParameter(QStringLiteral("value:9")),
              QVariant(QStringLiteral("ERROR - DataRef1::getModelParameter(value:9): invalid row number: 9")));
    EXPECT_EQ(ref->getModelParameter(QStringLiteral("DataComponentName")), QVariant(QStringLiteral("DataBuffer1")));
    // counts are no requests of a reference: rowcount is a column name here
    EXPECT_EQ(ref->getModelParameter(QStringLiteral("rowcount")),
              QVariant(QStringLiteral("ERROR - DataRef1::getModelParameter(rowcount) - couldn't find column 'rowcount'!!")));
    // The buffer itself answers the count for the same table, so the difference lies in the
    // reference.
    EXPECT_EQ(buffer->getModelParameter(QStringLiteral("rowcount")), QVariant(qlonglong(3)));
}

// The request neither throws nor returns an empty value: it answers with an error text in the name
// of the reference.
TEST_F(NMDataRefComponentTest, UnresolvedCellRequestAnswersAnError)
{
    ref->setDataComponentName(QStringLiteral("nothing"));
    EXPECT_EQ(ref->getModelParameter(QStringLiteral("value:1")),
              QVariant(QStringLiteral("ERROR - DataRef1::getModelParameter(value:1) - ERROR - no parameter table found!!")));
}

TEST_F(NMDataRefComponentTest, ABufferDestroyedFirstIsNotTouched)
{
    ref->setDataComponentName(QStringLiteral("DataBuffer1"));
    ref->update(ctrl.getRepository());
    // Makes sure the reference was resolved and delivering data; otherwise the null output below
    // would prove nothing.
    ASSERT_FALSE(ref->getOutput(0u).isNull());
    ASSERT_TRUE(ctrl.removeComponent(QStringLiteral("DataBuffer1")));

    // The reference has to notice that the buffer was destroyed, as a kept raw pointer would
    // dangle here and in the reset.
    EXPECT_TRUE(ref->getOutput(0u).isNull());
    EXPECT_NO_THROW(ref->reset());
}
