/*
 * Moves the window's settings between the desktop settings store, the in-memory map mSettings and
 * the property browser of the settings dialog. writeSettings() and readSettings() share their
 * groups and keys, so a key changed in one has to change in the other. Reading restores the window
 * first, then the directories, the user models and last the tool bars, because tools may be looked
 * up among the scanned models. Edits in the dialog pass through updateSettings(), which changes
 * the map under mSettingsLock and emits settingsUpdated(); they reach the store when
 * writeSettings() runs.
 */
#include <QDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QReadLocker>
#include <QSettings>
#include <QSplitter>
#include <QVBoxLayout>
#include <QWriteLocker>

#include "NMAbstractAction.h"
#include "NMBuildInfo.h"
#include "NMDesktopSettings.h"
#include "NMGlobalHelper.h"
#include "NMModelViewWidget.h"
#include "NMQVTKOpenGLWidget.h"
#include "NMToolBar.h"
#include "NMWidgetListView.h"
#include "ORVANEMainWin.h"
#include "QtTreePropertyBrowser.h"
#include "QtVariantEditorFactory.h"
#include "QtVariantProperty.h"
#include "QtVariantPropertyManager.h"
#include "ui_ORVANEMainWin.h"

namespace
{
// Writing and reading both use these group names; renaming one would leave values already stored
// under the old name unread.
const QString kMainWinGroup = QStringLiteral("ORVANEMainWin");
const QString kDirectoriesGroup = QStringLiteral("Directories");
const QString kToolBarsGroup = QStringLiteral("UserToolBars");

/*! Removes the value of \a key but not the entries below it: the store would drop a tool's
 *  group of the same name with it. */
void removeValueOnly(QSettings& settings, const QString& key)
{
    // QSettings::remove() also deletes the keys below the given one, so these are set aside first.
    // With "Slope" and "Slope/ModelName" stored, the map holds ModelName, remove("Slope") drops
    // both entries, and the last loop writes "Slope/ModelName" back.
    QMap<QString, QVariant> below;
    settings.beginGroup(key);
    for (const QString& sub : settings.allKeys())
    {
        // allKeys() lists nested keys with their path relative to the open group, so deeper
        // entries return to the same place.
        below.insert(sub, settings.value(sub));
    }
    // The group is closed before the removal because QSettings takes a key relative to the current
    // group.
    settings.endGroup();
    settings.remove(key);
    for (auto it = below.constBegin(); it != below.constEnd(); ++it)
    {
        settings.setValue(QStringLiteral("%1/%2").arg(key, it.key()), it.value());
    }
}
} // namespace

// Only sets values and removes none, so the entries of a tool or bar that no longer exists stay in
// the store unless they are dropped elsewhere.
void ORVANEMainWin::writeSettings()
{
    NMDesktopSettings settings;
    settings.beginGroup(kMainWinGroup);
    settings.setValue(QStringLiteral("geometry"), saveGeometry());
    // The version number 0 has to equal the one given to restoreState() in readSettings(); Qt
    // refuses a state saved under another version.
    settings.setValue(QStringLiteral("windowState"), saveState(0));
    for (NMWidgetListView* stack : {ui->compWidgetList, ui->infoWidgetList})
    {
        for (int idx = 0; idx < stack->getWidgetItemCount(); ++idx)
        {
            // Keyed by the item's name and not by its index, so reordering the stack does not mix
            // up stored visibilities.
            settings.setValue(QStringLiteral("%1/visible").arg(stack->getWidgetItemName(idx)),
                              stack->isWidgetItemVisible(idx));
        }
    }
    // what the window will show, also when it is hidden itself
    settings.setValue(QStringLiteral("MapView/visible"), ui->qvtkWidget->isVisibleTo(this));
    settings.setValue(QStringLiteral("ModelView/visible"), ui->modelViewWidget->isVisibleTo(this));
    // One flag covers both layouts: false makes readSettings() pick actVertLayout.
    settings.setValue(QStringLiteral("HorzLayout"), mMiscActions.value(QStringLiteral("actHorzLayout"))->isChecked());
    if (auto* splitter = ui->centralWidget->findChild<QSplitter*>(QStringLiteral("MainSplitter")))
    {
        settings.setValue(QStringLiteral("CentralSplitter"), splitter->saveState());
    }
    settings.endGroup();

    settings.beginGroup(kDirectoriesGroup);
    {
        // Other threads may change the map, so it is read under the lock. Just these two entries
        // are persisted; further ones in mSettings last as long as the window.
        QReadLocker lock(&mSettingsLock);
        settings.setValue(QStringLiteral("Workspace"), mSettings.value(QStringLiteral("Workspace")));
        settings.setValue(QStringLiteral("UserModels"), mSettings.value(QStringLiteral("UserModels")));
    }
    settings.endGroup();

    settings.beginGroup(kToolBarsGroup);
    // Searching by type leaves plain Qt tool bars out. The object name becomes the group name,
    // from which readSettings() builds the bar again.
    const QList<NMToolBar*> toolBars = findChildren<NMToolBar*>();
    for (NMToolBar* bar : toolBars)
    {
        settings.beginGroup(bar->objectName());
        settings.setValue(QStringLiteral("geometry"), bar->saveGeometry());
        const QList<NMAbstractAction*> tools = bar->findChildren<NMAbstractAction*>();
        for (NMAbstractAction* tool : tools)
        {
            // Each tool gets a group of its own below its bar, which readSettings() finds through
            // childGroups().
            settings.setValue(QStringLiteral("%1/ModelName").arg(tool->objectName()), tool->mModelName);
            settings.setValue(QStringLiteral("%1/ModelPath").arg(tool->objectName()), tool->mModelPath);
        }
        settings.endGroup();
    }
    settings.endGroup();

    // QSettings may delay its writing; sync() forces it now, so that status() below reports a
    // failure of this very write.
    settings.sync();
    if (settings.status() != QSettings::NoError)
    {
        logMsg(NMLogger::NM_LOG_ERROR,
               QStringLiteral("ORVANEMainWin::writeSettings() - Couldn't write the settings to '%1'!").arg(settings.fileName()));
    }
}

// Needs the widgets and the named actions to exist already. A key missing from the store leaves
// the matching part as it was built, so a start with an empty store works too.
void ORVANEMainWin::readSettings()
{
    NMDesktopSettings settings;
    settings.beginGroup(kMainWinGroup);
    // On a first start the byte arrays are empty; restoreGeometry() and restoreState() then return
    // false and change nothing.
    restoreGeometry(settings.value(QStringLiteral("geometry")).toByteArray());
    restoreState(settings.value(QStringLiteral("windowState")).toByteArray(), 0);
    for (NMWidgetListView* stack : {ui->compWidgetList, ui->infoWidgetList})
    {
        for (int idx = 0; idx < stack->getWidgetItemCount(); ++idx)
        {
            const QString key = QStringLiteral("%1/visible").arg(stack->getWidgetItemName(idx));
            // Without this test a missing key would read as false and hide an item that was never
            // stored.
            if (settings.contains(key))
            {
                stack->setWidgetItemVisible(idx, settings.value(key).toBool());
            }
        }
    }
    // Ties each stored flag to its button and its view, so that both are set from the same value
    // and cannot disagree after a start.
    const struct
    {
        const char* key;
        const char* action;
        QWidget* view;
    } views[] = {{"MapView/visible", "actMapBtn", ui->qvtkWidget}, {"ModelView/visible", "actModelBtn", ui->modelViewWidget}};
    for (const auto& view : views)
    {
        const QString key = QString::fromLatin1(view.key);
        if (settings.contains(key))
        {
            const bool visible = settings.value(key).toBool();
            mMiscActions.value(QString::fromLatin1(view.action))->setChecked(visible);
            view.view->setVisible(visible);
        }
    }
    if (settings.contains(QStringLiteral("HorzLayout")))
    {
        QAction* layout = mMiscActions.value(settings.value(QStringLiteral("HorzLayout")).toBool()
                                                 ? QStringLiteral("actHorzLayout")
                                                 : QStringLiteral("actVertLayout"));
        layout->setChecked(true);
        // setChecked() does not emit triggered(), so the layout is swapped by a direct call. It
        // comes before the splitter state below, which then has the last word on the sizes.
        swapWindowLayout(layout);
    }
    if (auto* splitter = ui->centralWidget->findChild<QSplitter*>(QStringLiteral("MainSplitter")))
    {
        if (settings.contains(QStringLiteral("CentralSplitter")))
        {
            splitter->restoreState(settings.value(QStringLiteral("CentralSplitter")).toByteArray());
        }
        else
        {
            // the halves the window was built with were taken of the splitter's width before the
            // window was laid out; the first start shows both views as halves of the window
            ui->centralWidget->layout()->activate();
            // Integer halves: a width of 1201 gives 600 and 600, and QSplitter distributes the odd
            // pixel itself.
            const int width = splitter->width();
            splitter->setSizes({width / 2, width / 2});
        }
    }
    settings.endGroup();

    settings.beginGroup(kDirectoriesGroup);
    for (const QString& key : {QStringLiteral("Workspace"), QStringLiteral("UserModels")})
    {
        if (settings.contains(key))
        {
            const QVariant value = settings.value(key);
            {
                // The lock covers the insert alone and is gone before the signal below, so a
                // directly connected slot can take mSettingsLock itself.
                QWriteLocker lock(&mSettingsLock);
                mSettings.insert(key, value.toString());
            }
            emit settingsUpdated(key, value);
        }
    }
    settings.endGroup();

    // Has to stand between the directories and the tool bars: it scans the UserModels folder just
    // read, and the tools below fall back on mUserModels and mUserModelPath.
    scanUserModels();

    settings.beginGroup(kToolBarsGroup);
    const QStringList bars = settings.childGroups();
    for (const QString& bar : bars)
    {
        settings.beginGroup(bar);
        // The bar comes before its tools because loadUserModelTool() looks it up by name. If a bar
        // of that name exists, createUserToolBar() only logs this and the tools are loaded for the
        // existing one.
        createUserToolBar(bar, settings.value(QStringLiteral("geometry")).toByteArray());

        // Both maps are keyed by the tool's name. The names drive the loading below, so a path
        // without a model name loads nothing.
        QMap<QString, QString> modelNames;
        QMap<QString, QString> modelPaths;
        const QStringList tools = settings.childGroups();
        for (const QString& tool : tools)
        {
            settings.beginGroup(tool);
            if (settings.contains(QStringLiteral("ModelName")))
            {
                modelNames.insert(tool, settings.value(QStringLiteral("ModelName")).toString());
            }
            if (settings.contains(QStringLiteral("ModelPath")))
            {
                modelPaths.insert(tool, settings.value(QStringLiteral("ModelPath")).toString());
            }
            settings.endGroup();
        }
        // the older layout kept a tool's model name under the tool's name
        const QStringList keys = settings.childKeys();
        for (const QString& key : keys)
        {
            // A tool known only from the older layout is taken over here. Once writeSettings() has
            // stored it as a group, the next start finds its name in modelNames already and
            // removes the old value, leaving the group in place.
            if (!modelNames.contains(key))
            {
                const QVariant value = settings.value(key);
                // The bar's "geometry" is a direct key as well; being a byte array, it fails this
                // test and is not mistaken for a tool.
                if (value.userType() == QMetaType::QString)
                {
                    modelNames.insert(key, value.toString());
                }
            }
            else
            {
                removeValueOnly(settings, key);
                logMsg(NMLogger::NM_LOG_DEBUG, QStringLiteral("removed old UserTool name key: %1").arg(key));
            }
        }

        for (auto tool = modelNames.constBegin(); tool != modelNames.constEnd(); ++tool)
        {
            const QString& model = tool.value();
            // A stored path wins over the scanned folder. Without one, the model must be among the
            // scanned ones; otherwise the tool is logged and left out, and the loop goes on with
            // the next.
            if (modelPaths.contains(tool.key()))
            {
                loadUserModelTool(modelPaths.value(tool.key()), model, bar);
            }
            else if (mUserModels.contains(model))
            {
                loadUserModelTool(mUserModelPath.value(model), model, bar);
            }
            else
            {
                logMsg(NMLogger::NM_LOG_ERROR,
                       QStringLiteral("The referenced user tool '%1' ").arg(model)
                           + QStringLiteral(" could not be found at the previously specified location!")
                           + QStringLiteral(" Please double check your settings and add the tool manually agin."));
            }
        }
        settings.endGroup();
    }
    settings.endGroup();

    // Once after all bars, instead of after each tool.
    ui->modelViewWidget->updateToolContextBox();
    createNewSessionDb();
}

// mSettingsBrowser is set only while this dialog is up, and populateSettingsBrowser() takes null
// as the sign that there is nothing to fill.
void ORVANEMainWin::configureSettings()
{
    auto* dialog = new QDialog(this);
    dialog->setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(dialog);
    mSettingsBrowser = new QtTreePropertyBrowser(dialog);
    mSettingsBrowser->setResizeMode(QtTreePropertyBrowser::Interactive);
    layout->addWidget(mSettingsBrowser);
    auto* close = new QPushButton(tr("Close"), dialog);
    connect(close, &QPushButton::pressed, dialog, &QDialog::accept);
    layout->addWidget(close);

    populateSettingsBrowser();
    NMGlobalHelper::execDialog(dialog);

    // The dialog goes later, from the event loop, while the browser is deleted at once and thereby
    // leaves its parent, so it is not deleted twice. The pointer is reset because a refill queued
    // by updateSettings() may still arrive.
    dialog->deleteLater();
    delete mSettingsBrowser;
    mSettingsBrowser = nullptr;
}

// Works on a copy of the map, so the lock is not held while editors are built and slots can run.
void ORVANEMainWin::populateSettingsBrowser()
{
    if (mSettingsBrowser == nullptr)
    {
        return;
    }
    mSettingsBrowser->clear();
    QMap<QString, QVariant> values;
    {
        QReadLocker lock(&mSettingsLock);
        values = mSettings;
    }
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
    {
        // Factory and manager belong to the browser and are deleted with it.
        auto* factory = new QtVariantEditorFactory(mSettingsBrowser);
        auto* manager = new QtVariantPropertyManager(mSettingsBrowser);
        QtVariantProperty* prop = manager->addProperty(it.value().userType(), it.key());
        // The manager returns null for a value type it has no property for; such a setting is not
        // shown.
        if (prop == nullptr)
        {
            continue;
        }
        prop->setValue(it.value());
        mSettingsBrowser->setFactoryForManager(manager, factory);
        mSettingsBrowser->addProperty(prop);
        // connected after the value is set, so that filling changes nothing
        connect(manager, SIGNAL(signalCallAuxEditor(QtProperty*,QStringList)), this,
                SLOT(settingsFeeder(QtProperty*,QStringList)));
        connect(manager, SIGNAL(valueChanged(QtProperty*,QVariant)), this, SLOT(updateSettings(QtProperty*,QVariant)));
    }
}

// Opens a folder dialog for the two directory settings and ignores other properties. The first
// entry of the list is the folder to start from; value(0) gives an empty string for an empty list,
// where at(0) would assert.
void ORVANEMainWin::settingsFeeder(QtProperty* prop, const QStringList& values)
{
    if (prop == nullptr)
    {
        return;
    }
    const QString name = prop->propertyName();
    if (name != QLatin1String("UserModels") && name != QLatin1String("Workspace"))
    {
        return;
    }
    const QString start = QFileInfo(values.value(0)).absoluteFilePath();
    const QString folder = NMGlobalHelper::getExistingDirectory(this, QStringLiteral("Set '%1' Path").arg(name), start);
    // A cancelled dialog returns an empty path and leaves the setting as it was.
    if (!folder.isEmpty())
    {
        updateSettings(prop, QVariant(folder));
    }
}

void ORVANEMainWin::updateSettings(QtProperty* prop, const QVariant& value)
{
    if (prop != nullptr)
    {
        // The property name serves as the key, as populateSettingsBrowser() named each property
        // after its entry in mSettings.
        updateSettings(prop->propertyName(), value);
    }
}

void ORVANEMainWin::updateSettings(const QString& name, const QVariant& value)
{
    // Only strings are stored. With another type the map keeps its old value, which the refill
    // below shows again, while the signal still carries the new one.
    if (value.userType() == QMetaType::QString)
    {
        QWriteLocker lock(&mSettingsLock);
        mSettings.insert(name, value.toString());
    }
    // the change may come from an editor of the browser, which a refill would delete under it
    QMetaObject::invokeMethod(this, &ORVANEMainWin::populateSettingsBrowser, Qt::QueuedConnection);
    // Follows the insert because scanUserModels() takes the folder from mSettings; a scan before
    // it would list the old folder.
    if (name == QLatin1String("UserModels"))
    {
        scanUserModels();
    }
    // Emitted last, so receivers find the map and the model list already up to date.
    emit settingsUpdated(name, value);
}

void ORVANEMainWin::aboutORVANE()
{
    // The numbers follow the argument order, not the order in the text: "Release", "1", "2", "3"
    // and "b" give "Version 1.2.3b (Release)". Passing all arguments in one arg() call keeps a
    // value that contains a percent sign and digit from being replaced again.
    const QString version = QStringLiteral("Version %2.%3.%4%5 (%1)\nCommit %6\nLast updated %7")
                                .arg(QStringLiteral(ORVANE_BUILD_TYPE), QStringLiteral(ORVANE_VERSION_MAJOR),
                                     QStringLiteral(ORVANE_VERSION_MINOR), QStringLiteral(ORVANE_VERSION_REVISION),
                                     QStringLiteral(ORVANE_VERSION_SUFFIX), QStringLiteral(ORVANE_REVISION_ID),
                                     QStringLiteral(ORVANE_REVISION_DATE));
    // Label and version are joined without a separator, so a label carries its own trailing space;
    // the row with an empty version has none.
    const struct
    {
        const char* label;
        const char* version;
        const char* address;
    } libraries[] = {
        {"Qt ", ORVANE_QT_VERSION, "https://www.qt.io"},
        {"OTB ", ORVANE_OTB_VERSION, "https://www.orfeo-toolbox.org"},
        {"ITK ", ORVANE_ITK_VERSION, "https://itk.org"},
        {"VTK ", ORVANE_VTK_VERSION, "https://vtk.org"},
        // specified: the version is in the label
        {"lp_solve 5.5", "", "https://lpsolve.sourceforge.net"},
        {"GDAL ", ORVANE_GDAL_VERSION, "https://gdal.org"},
        {"NetCDF-C ", ORVANE_NETCDF_VERSION, "https://www.unidata.ucar.edu/software/netcdf"},
        {"NetCDF-CXX4 ", ORVANE_NETCDF_CXX4_VERSION, "https://github.com/Unidata/netcdf-cxx4"},
        {"SQLite ", ORVANE_SQLITE_VERSION, "https://www.sqlite.org"},
        // mended: "Spatialite 4.3", "MuParser 2.2.5" — both show the version this build links, as those are not it
        {"Spatialite ", ORVANE_SPATIALITE_VERSION, "https://www.gaia-gis.it/fossil/libspatialite"},
        {"MuParser ", ORVANE_MUPARSER_VERSION, "https://beltoforion.de/en/muparser"},
        {"pybind11 ", ORVANE_PYBIND11_VERSION, "https://github.com/pybind/pybind11"},
        {"yaml ", ORVANE_YAML_VERSION, "https://github.com/jbeder/yaml-cpp"},
    };

    QStringList lines;
    // Each empty QString() becomes a blank line when the list is joined.
    lines << QStringLiteral("ORVANE - Spatial Modelling and Optimisation") << version
          << QStringLiteral("Developed by the ORVANE developers")
          << QStringLiteral("Free software; see the licence that comes with the source code")
          << QStringLiteral("Rights holder: the ORVANE developers") << QString()
          << QStringLiteral("Contact: the ORVANE developers")
          << QStringLiteral("Source code: the ORVANE source tree of the commit above")
          << QStringLiteral("User group: the ORVANE modellers") << QString()
          << QStringLiteral("ORVANE builds on the following open source libraries ");
    for (const auto& library : libraries)
    {
        lines << QStringLiteral("%1%2 - %3")
                     .arg(QLatin1String(library.label), QLatin1String(library.version), QLatin1String(library.address));
    }

    QMessageBox box(this);
    box.setWindowTitle(tr("About ORVANE"));
    // Set explicitly, as Qt would otherwise guess the format from the text; plain text keeps the
    // line breaks.
    box.setTextFormat(Qt::PlainText);
    box.setText(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    box.setIconPixmap(mORVANEIcon.pixmap(64, 64));
    NMGlobalHelper::execDialog(&box);
}
