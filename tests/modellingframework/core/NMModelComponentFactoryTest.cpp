/*
 * Asks the shared component factory for components by name and checks what comes back. Both the
 * class name and its alias must lead to a data component, while unlisted names give a null
 * pointer.
 */
#include <gtest/gtest.h>

#include <QString>

#include "NMDataComponent.h"
#include "NMModelComponentFactory.h"

class NMModelComponentFactoryTest : public ::testing::TestWithParam<const char*>
{
};

TEST_P(NMModelComponentFactoryTest, CreatesADataBufferByClassNameOrAlias)
{
    NMModelComponentFactory& factory = NMModelComponentFactory::instance();
    NMModelComponent* comp = factory.createModelComponent(QString::fromLatin1(GetParam()));
    ASSERT_NE(qobject_cast<NMDataComponent*>(comp), nullptr);
    // the component is the factory's until its caller adopts it
    EXPECT_EQ(comp->parent(), &factory);
    // The factory instance outlives the test and would keep the component as its child.
    delete comp;
}

INSTANTIATE_TEST_SUITE_P(Names, NMModelComponentFactoryTest, ::testing::Values("DataBuffer", "NMDataComponent"));

TEST(NMModelComponentFactory, UnknownNamesCreateNothing)
{
    NMModelComponentFactory& factory = NMModelComponentFactory::instance();
    // Lookup is case sensitive, hence "databuffer" among the unknown names.
    for (const char* name : {"NMConditionalIterComponent", "AggrComp", "databuffer", ""})
    {
        EXPECT_EQ(factory.createModelComponent(QString::fromLatin1(name)), nullptr) << name;
    }
    EXPECT_EQ(factory.compNameFromAlias(QStringLiteral("DataBuffer")), QStringLiteral("NMDataComponent"));
    // Aliases resolve one way: a class name is no alias and gives an empty string.
    EXPECT_EQ(factory.compNameFromAlias(QStringLiteral("NMDataComponent")), QString());
}
