/*
 * Wraps a property sheet in a scrollable window and passes calls on to it. The sheet holds the
 * shown object, and the window asks it for that object when it sets its title and when it reports
 * the end of editing.
 */
#include "NMEditModelComponentDialog.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "NMComponentEditor.h"

NMEditModelComponentDialog::NMEditModelComponentDialog(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAttribute(Qt::WA_MouseTracking, true);

    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetMinAndMaxSize);

    mScrollArea = new QScrollArea(this);
    mScrollArea->setWidgetResizable(true);
    mScrollArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    mScrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mScrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mScrollArea->setMinimumWidth(450);
    mScrollArea->setMinimumHeight(250);
    layout->addWidget(mScrollArea);

    mCompEditor = new NMComponentEditor(this, NMComponentEditor::NM_COMPEDITOR_GRPBOX);
    mCompEditor->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The scroll area takes ownership of the editor here and, being resizable, fits it to the
    // viewport's width; this matters because the horizontal scroll bar is switched off.
    mScrollArea->setWidget(mCompEditor);

    auto* buttons = new QFormLayout();
    buttons->setSpacing(6);
    buttons->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    buttons->setFormAlignment(Qt::AlignRight | Qt::AlignBottom);
    auto* btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    buttons->setWidget(0, QFormLayout::FieldRole, btnClose);
    // Going through close() makes the button run closeEvent(), just like the window frame's own
    // close control.
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    layout->addLayout(buttons);
}

NMEditModelComponentDialog::~NMEditModelComponentDialog() = default;

void NMEditModelComponentDialog::setObject(QObject* obj)
{
    mCompEditor->setObject(obj);
    // The object is read back from the sheet, not taken from obj; if the sheet shows none, the old
    // title stays.
    if (QObject* shown = mCompEditor->getObject())
    {
        setWindowTitle(shown->objectName());
    }
}

// Hides QWidget::update(): a call through this class rebuilds the sheet's rows instead of
// scheduling a repaint.
void NMEditModelComponentDialog::update()
{
    mCompEditor->update();
}

void NMEditModelComponentDialog::closeEvent(QCloseEvent* event)
{
    // The argument is null when the sheet shows nothing or its object has been destroyed
    // meanwhile, so receivers must check it.
    emit finishedEditing(mCompEditor->getObject());
    QWidget::closeEvent(event);
}
