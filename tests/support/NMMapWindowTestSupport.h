#ifndef NMMAPWINDOWTESTSUPPORT_H
#define NMMAPWINDOWTESTSUPPORT_H

#include <memory>

#include <QMessageBox>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

#include "ModelComponentList.h"
#include "NMDialogTestSupport.h"
#include "NMImageLayer.h"
#include "NMLayerModel.h"
#include "ORVANEMainWin.h"
#include "QVTKOpenGLNativeWidget.h"

namespace nmdesktoptest
{

/** A shown main window, its layer list and its map view; the desktop settings are cleared
 *  before and after each case. */
class NMMapWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings(QStringLiteral("ORVANE"), QStringLiteral("GUI")).clear();
        win = std::make_unique<ORVANEMainWin>();
        list = win->findChild<ModelComponentList*>(QStringLiteral("modelCompList"));
        widget = win->findChild<QVTKOpenGLNativeWidget*>(QStringLiteral("qvtkWidget"));
        ASSERT_NE(list, nullptr);
        ASSERT_NE(widget, nullptr);
        win->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(win.get()));
    }
    void TearDown() override
    {
        win.reset();
        QSettings(QStringLiteral("ORVANE"), QStringLiteral("GUI")).clear();
    }

    /** Opens \a file as the new top layer; a question for overviews is declined. */
    NMImageLayer* loadImage(const QString& file)
    {
        const int before = list->getLayerCount();
        NMScriptedDialogs dialogs;
        dialogs.onExec = [](QDialog*) { return int(QMessageBox::No); };
        win->loadImageLayer(file);
        EXPECT_EQ(list->getLayerCount(), before + 1) << file.toStdString();
        return qobject_cast<NMImageLayer*>(list->getLayer(list->getLayerCount() - 1));
    }

    /** Makes \a layer the selected layer of the layer list. */
    void selectLayer(NMLayer* layer)
    {
        ASSERT_NE(layer, nullptr);
        list->setCurrentIndex(list->getLayerModel()->getItemLayerModelIndex(layer->objectName()));
        EXPECT_EQ(list->getSelectedLayer(), layer);
    }

    /** Opens \a file as a new layer, selects it and shows the whole map; null when no image
     *  layer came of it. */
    NMImageLayer* loadSelectedImage(const QString& file)
    {
        NMImageLayer* layer = loadImage(file);
        selectLayer(layer);
        win->zoomFullExtent();
        return layer;
    }

    std::unique_ptr<ORVANEMainWin> win;
    ModelComponentList* list = nullptr;
    QVTKOpenGLNativeWidget* widget = nullptr;
};

} // namespace nmdesktoptest

#endif
