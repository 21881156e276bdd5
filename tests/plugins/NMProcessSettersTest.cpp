// Every process the factory offers, built in or from a plug-in of <build>/lib: each writable
// property announces every write through nmChanged, also when it writes the value it holds,
// except the two pixel types, whose change makes a new filter.

#include <memory>

#include <QMetaProperty>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "NMPluginTestSupport.h"

namespace
{
bool isPixelType(const QMetaProperty& prop)
{
    return qstrcmp(prop.name(), "NMInputComponentType") == 0 || qstrcmp(prop.name(), "NMOutputComponentType") == 0;
}
} // namespace

TEST(NMProcessSetters, AnnounceEveryWriteOfTheValueTheyHold)
{
    NMProcessFactory& factory = nmplugintest::processFactory();
    const QStringList names = factory.getRegisteredComponents();
    // the built-in readers and the plug-ins of this build take part
    EXPECT_TRUE(names.contains(QStringLiteral("ImageReader")));
    EXPECT_TRUE(names.contains(QStringLiteral("ImageWriter")));
    for (const QString& name : names)
    {
        SCOPED_TRACE(name.toStdString());
        std::unique_ptr<NMProcess> proc(factory.createProcessFromAlias(name));
        ASSERT_NE(proc, nullptr);
        const QMetaObject* meta = proc->metaObject();
        int written = 0;
        for (int i = 0; i < meta->propertyCount(); ++i)
        {
            const QMetaProperty prop = meta->property(i);
            if (!prop.isWritable() || qstrcmp(prop.name(), "objectName") == 0)
            {
                continue;
            }
            const QVariant held = proc->property(prop.name());
            QSignalSpy changed(proc.get(), &NMProcess::nmChanged);
            ASSERT_TRUE(proc->setProperty(prop.name(), held)) << prop.name();
            ASSERT_TRUE(proc->setProperty(prop.name(), held)) << prop.name();
            EXPECT_EQ(changed.count(), isPixelType(prop) ? 0 : 2) << prop.name();
            EXPECT_EQ(proc->property(prop.name()), held) << prop.name();
            ++written;
        }
        EXPECT_GT(written, 0);
    }
}
