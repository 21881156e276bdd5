// The settings dialog of a user tool: one row per input in a property sheet, edits applied to
// the tool at once, "Save to Database" writes them into the tool table.
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "NMAbstractAction.h"
#include "NMGlobalHelper.h"
#include "QtTreePropertyBrowser.h"
#include "QtVariantEditorFactory.h"
#include "QtVariantProperty.h"
#include "QtVariantPropertyManager.h"

// registerEventType() reserves an id from Qt's user range that it gives to no later caller, which
// lets event() tell a rebuild request from the events QAction handles itself.
const QEvent::Type NMAbstractAction::kRebuildSheetEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// The rebuild request comes from updatePropSettings() through the event queue. Returning true ends
// its handling here; every other event goes on to QAction unchanged.
bool NMAbstractAction::event(QEvent* event)
{
    if (event->type() == kRebuildSheetEvent)
    {
        populateSettingsBrowser();
        return true;
    }
    return QAction::event(event);
}

// The dialog is built on the first call and kept; Close and Save merely hide it, so a later call
// shows the same one again. It is not modal: show() returns at once and the main window stays
// usable.
void NMAbstractAction::callConfigDlg()
{
    if (mDialog == nullptr)
    {
        createConfigDialog();
    }
    mDialog->show();
}

void NMAbstractAction::createConfigDialog()
{
    if (mDialog == nullptr)
    {
        mDialog = new QDialog();
        mDialog->setModal(false);
        mDialog->setWindowTitle(text().isEmpty() ? mModelName : text());
        mDialog->installEventFilter(this);
    }
    auto* layout = new QVBoxLayout(mDialog);
    auto* browser = new QtTreePropertyBrowser(mDialog);
    browser->setResizeMode(QtTreePropertyBrowser::Interactive);
    layout->addWidget(browser);

    auto* save = new QPushButton(tr("Save to Database"), mDialog);
    auto* close = new QPushButton(tr("Close"), mDialog);
    // Return on a focused button would press it: let it reach the dialog, which ignores it
    save->setAutoDefault(false);
    close->setAutoDefault(false);
    close->setFocus();
    // accept() hides the dialog and emits accepted, which runs saveSettings(). Close calls
    // reject() and writes nothing to the table, but it does not undo edits either:
    // updatePropSettings() has already applied them to the tool.
    connect(save, &QPushButton::pressed, mDialog, &QDialog::accept);
    connect(close, &QPushButton::pressed, mDialog, &QDialog::reject);
    connect(mDialog, &QDialog::accepted, this, &NMAbstractAction::saveSettings);

    auto* buttons = new QHBoxLayout();
    layout->addLayout(buttons);
    buttons->addWidget(save);
    buttons->addWidget(close);

    // The browser must already be a child of mDialog here, because populateSettingsBrowser() looks
    // it up with findChild(). The width measurement below in turn needs the rows this call adds.
    populateSettingsBrowser();

    // input names are the modeller's: show them whole, the user may narrow the column
    int nameWidth = 0;
    for (QtProperty* prop : browser->properties())
    {
        nameWidth = qMax(nameWidth, browser->fontMetrics().horizontalAdvance(prop->propertyName()));
    }
    // With a widest name of 180 pixels and a font height of 16 the column needs 180 + 48 = 228
    // pixels; a splitter that already stands further right stays where it is.
    browser->setSplitterPosition(qMax(browser->splitterPosition(), nameWidth + 3 * browser->fontMetrics().height()));
}

// Builds the sheet anew from the action's dynamic properties, one manager and one factory per row.
// Before the dialog exists there is no browser to find and the call does nothing.
void NMAbstractAction::populateSettingsBrowser()
{
    QtTreePropertyBrowser* browser = mDialog != nullptr ? mDialog->findChild<QtTreePropertyBrowser*>() : nullptr;
    if (browser == nullptr)
    {
        return;
    }
    browser->clear();
    // a manager may still be inside its own signal: let it go once control returns
    for (const QPointer<QObject>& obj : qAsConst(mSheetObjects))
    {
        // The managers and factories are children of the browser, so they may already have gone
        // with it; the QPointer is null then.
        if (!obj.isNull())
        {
            obj->deleteLater();
        }
    }
    mSheetObjects.clear();

    for (const QByteArray& name : dynamicPropertyNames())
    {
        const QString key = QString::fromUtf8(name);
        const auto it = mMapInputType.constFind(key);
        // The two layer inputs take their values from the map selection through
        // NMUserTools::feedSelection() and get no row. A property without a recorded input type
        // still gets one.
        if (it != mMapInputType.constEnd() &&
            (it.value() == NM_ACTION_INPUT_LAYER_SELECTION || it.value() == NM_ACTION_INPUT_LAYER_SELBBOX))
        {
            continue;
        }
        QStringList choices;
        const int index = fetchEnumValues(key, choices);
        const QVariant value = property(name.constData());

        auto* factory = new QtVariantEditorFactory(browser);
        auto* manager = new QtVariantPropertyManager(browser);
        mSheetObjects << factory << manager;
        QtVariantProperty* prop = nullptr;
        if (choices.isEmpty())
        {
            // The value's own type decides the editor. addProperty() returns null for a type the
            // manager does not support, and that input is then logged and left out while the other
            // rows are still built.
            prop = manager->addProperty(value.userType(), key);
            if (prop != nullptr)
            {
                prop->setValue(value);
            }
        }
        else
        {
            prop = manager->addProperty(QtVariantPropertyManager::enumTypeId(), key);
            if (prop != nullptr)
            {
                // The names go in before the index, since the manager accepts an index only within
                // the names it already has.
                prop->setAttribute(QStringLiteral("enumNames"), choices);
                // a value among none of the choices shows the first one and stays as it is
                prop->setValue(index);
            }
        }
        if (prop == nullptr)
        {
            log(NMLogger::NM_LOG_WARN,
                QStringLiteral("Failed processing tool property '%1' (%2)!").arg(key, QString::fromLatin1(value.typeName())));
            continue;
        }
        browser->setFactoryForManager(manager, factory);
        browser->addProperty(prop);
        // connected after the value is set, so that filling the sheet changes nothing
        connect(manager, SIGNAL(signalCallAuxEditor(QtProperty*,QStringList)), this,
                SLOT(settingsFeeder(QtProperty*,QStringList)));
        connect(manager, SIGNAL(valueChanged(QtProperty*,QVariant)), this, SLOT(updatePropSettings(QtProperty*,QVariant)));
    }
}

// Turns the editor's value into the one the tool keeps. For enum and boolean inputs the sheet
// reports a position: with the choices "low", "mid" and "high", 1 becomes "mid", while 5 or a text
// that is no number becomes "low" with a warning. Without any choices the value becomes the text
// "null".
void NMAbstractAction::updatePropSettings(QtProperty* prop, QVariant valueVar)
{
    if (prop == nullptr)
    {
        return;
    }
    const QString name = prop->propertyName();
    const NMActionInputType type = getInputType(name);
    QVariant value = valueVar;
    if (type == NM_ACTION_INPUT_ENUM || type == NM_ACTION_INPUT_BOOLEAN)
    {
        QStringList choices;
        fetchEnumValues(name, choices);
        bool ok = false;
        const int index = valueVar.toInt(&ok);
        if (ok && index >= 0 && index < choices.size())
        {
            value = choices.at(index);
        }
        else
        {
            value = choices.isEmpty() ? QStringLiteral("null") : choices.first();
            log(NMLogger::NM_LOG_WARN, QStringLiteral("%1: Update action parameter: No valid value set for '%2'! "
                                                      "Forced assignment: %2 = %3")
                                           .arg(mModelName, name, value.toString()));
        }
    }
    updateActionParameter(name, value, type);
    // The editor that reported the change is still handling it, and the sheet's delegate may
    // have queued its own closing of that editor: rebuild after every such event.
    QCoreApplication::postEvent(this, new QEvent(kRebuildSheetEvent), Qt::LowEventPriority);
}

void NMAbstractAction::settingsFeeder(QtProperty* prop, const QStringList& valList)
{
    chooseInputPath(prop, valList, NMGlobalHelper::getUserSetting(QStringLiteral("Workspace")));
}

// Only the emptiness of valList matters here: an empty list opens no chooser. Inputs of other
// types than the three path types leave through the default branch with their value unchanged.
void NMAbstractAction::chooseInputPath(QtProperty* prop, const QStringList& valList, const QString& startDir)
{
    if (prop == nullptr || valList.isEmpty())
    {
        return;
    }
    const QString name = prop->propertyName();
    NMActionInputType type = NM_ACTION_INPUT_UNKNOWN;
    if (mMapInputType.contains(name))
    {
        // A type recorded for the input wins; the two folder names below are consulted only for a
        // property without one.
        type = mMapInputType.value(name);
    }
    else if (name == QLatin1String("Workspace") || name == QLatin1String("UserModels"))
    {
        type = NM_ACTION_INPUT_EXISTING_DIRECTORY;
    }

    QString path;
    switch (type)
    {
    case NM_ACTION_INPUT_OPEN_FILENAME:
        path = NMGlobalHelper::getOpenFileName(mDialog, tr("Select Input File ..."), startDir, QString());
        break;
    case NM_ACTION_INPUT_SAVE_FILENAME:
        path = NMGlobalHelper::getSaveFileName(mDialog, tr("Select Output File ..."), startDir, QString());
        break;
    case NM_ACTION_INPUT_EXISTING_DIRECTORY:
        path = NMGlobalHelper::getExistingDirectory(mDialog, tr("Select Directory ..."), startDir);
        break;
    default:
        return;
    }
    // An empty path means the user cancelled, so the old value stays. A chosen path goes straight
    // to updatePropSettings() rather than through the manager, and the rebuild it queues brings
    // the path into the sheet.
    if (!path.isEmpty())
    {
        updatePropSettings(prop, path);
    }
}
