/*
 * Runs a small model through the controller to check that an image reader hands the right file to
 * a data buffer at each iteration. The fixture builds the component tree, and each test gives the
 * reader one file name per step, executes the root and then looks at the buffer's output or at the
 * log lines caught by logSpy.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "NMDataComponent.h"
#include "NMReaderTestSupport.h"
#include "otbImage.h"

using nmtest::bufferValues;
using nmtest::makeTif;

namespace
{

// root (two iterations) holding ImageReader1 and DataBuffer1, which takes the reader's image.
class NMReaderModelTest : public nmtest::NMGDALTest
{
protected:
    void SetUp() override
    {
        nmtest::NMGDALTest::SetUp();
        root = new NMSequentialIterComponent();
        root->setObjectName(QStringLiteral("root"));
        root->setNumIterations(2);
        ctrl.addComponent(root);

        readerComp = new NMSequentialIterComponent();
        readerComp->setObjectName(QStringLiteral("ImageReader1"));
        reader = new NMImageReader();
        readerComp->setProcess(reader);
        // The buffer finds its input by this name, so the test can't go on if the controller added
        // the component under another one.
        ASSERT_EQ(ctrl.addComponent(readerComp, root), QStringLiteral("ImageReader1"));

        buffer = new NMDataComponent();
        buffer->setObjectName(QStringLiteral("DataBuffer1"));
        // One input entry is given for two iterations, so it has to serve both steps.
        buffer->setInputs({{QStringLiteral("ImageReader1")}});
        ASSERT_EQ(ctrl.addComponent(buffer, root), QStringLiteral("DataBuffer1"));
    }

    QString tif(const std::string& name, GDALDataType type, double first)
    {
        // A 2 x 2 image with one band, whose first pixel tells the files of a test apart.
        return QString::fromStdString(makeTif(path(name), 1, type, {first, 2, 3, 4}, 2, 2));
    }

    NMModelController ctrl;
    NMSequentialIterComponent* root = nullptr;
    NMSequentialIterComponent* readerComp = nullptr;
    NMImageReader* reader = nullptr;
    NMDataComponent* buffer = nullptr;
    // Declared after ctrl because its initialiser asks ctrl for the logger.
    QSignalSpy logSpy{ctrl.getLogger(), &NMLogger::sendLogMsg};
};

TEST_F(NMReaderModelTest, EachStepReadsItsFileIntoTheBuffer)
{
    reader->setFileNames({tif("u8.tif", GDT_Byte, 7), tif("f32.tif", GDT_Float32, 0.25)});
    ctrl.executeModel(QStringLiteral("root"));

    QStringList errors;
    // Errors are gathered before the output is looked at, so that a failed run shows its own
    // messages.
    for (const QList<QVariant>& args : logSpy)
    {
        if (args.at(0).toString().contains(QStringLiteral("ERROR")))
        {
            errors << args.at(0).toString();
        }
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();

    // the second step's float image, not cut to the first step's uchar type
    QSharedPointer<NMItkDataObjectWrapper> out = buffer->getOutput(0);
    ASSERT_FALSE(out.isNull());
    EXPECT_EQ(out->getNMComponentType(), NMItkDataObjectWrapper::NM_FLOAT);
    auto* img = dynamic_cast<otb::Image<float, 2>*>(out->getDataObject());
    ASSERT_NE(img, nullptr);
    // 0.25 would not survive a conversion to uchar, so this value proves that the second file was
    // read as float.
    EXPECT_EQ(bufferValues<float>(img), (std::vector<double>{0.25, 2, 3, 4}));
}

TEST_F(NMReaderModelTest, MissingFileStopsTheRunWithItsName)
{
    const QString missing = QString::fromStdString(path("gone.tif"));
    // The first step has a good file, so the run gets under way and fails in its second iteration.
    reader->setFileNames({tif("u8.tif", GDT_Byte, 7), missing});
    ctrl.executeModel(QStringLiteral("root"));

    bool reported = false;
    for (const QList<QVariant>& args : logSpy)
    {
        reported |= args.at(0).toString().contains(
            QStringLiteral("File %1 does not exist or is not readable!").arg(missing));
    }
    EXPECT_TRUE(reported);
    // A failed step must also end the run, or the controller would go on counting as busy.
    EXPECT_FALSE(ctrl.isModelRunning());
}

} // namespace
