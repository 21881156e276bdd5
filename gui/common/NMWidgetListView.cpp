/*
 * Keeps a column of header buttons, each with a widget below it that the button opens and closes.
 * The button list gives the panels' order and index, and the map leads from a button to its
 * widget. A click arrives in btnPushed(), a change by index in setWidgetItemVisible(); both set
 * the widget's visibility and the button's check, then let updateWidgets() lay the column out
 * again without the closed widgets.
 */
#include "NMWidgetListView.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "nmlog.h"

const char* const NMWidgetListView::ctx = "NMWidgetListView";

NMWidgetListView::NMWidgetListView(QWidget* parent) : QWidget(parent), mVBoxLayout(new QVBoxLayout())
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    mVBoxLayout->setSpacing(0);
    mVBoxLayout->setContentsMargins(0, 0, 0, 0);
    mVBoxLayout->setDirection(QBoxLayout::TopToBottom);
    mVBoxLayout->setAlignment(Qt::AlignTop);
    setLayout(mVBoxLayout);
}

void NMWidgetListView::addWidgetItem(QWidget* widget, const QString& btnLabel)
{
    if (widget == nullptr)
    {
        return;
    }
    auto* btn = new QPushButton(btnLabel, this);
    btn->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    btn->setFlat(false);
    btn->setCheckable(true);
    btn->setChecked(true);
    btn->show();
    mVBoxLayout->addWidget(btn);

    widget->setParent(this);
    widget->show();
    widget->setMaximumHeight(QWIDGETSIZE_MAX);
    widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    mVBoxLayout->addWidget(widget);

    // clicked() follows a click but not setChecked(), so the check changes made in this class do
    // not call btnPushed() again.
    connect(btn, SIGNAL(clicked(bool)), this, SLOT(btnPushed(bool)));
    mBtnList.append(btn);
    mWidgetList.insert(btn, widget);
}

QString NMWidgetListView::getWidgetItemName(int index) const
{
    if (index < 0 || index >= mBtnList.size())
    {
        return QString();
    }
    // text() returns a copy, so the button keeps its mnemonic: "&Layers" stays on the header while
    // "Layers" is returned.
    return mBtnList.at(index)->text().remove(QLatin1Char('&'));
}

bool NMWidgetListView::isWidgetItemVisible(int index) const
{
    return index >= 0 && index < mBtnList.size() && mBtnList.at(index)->isChecked();
}

QWidget* NMWidgetListView::getWidgetItem(int index) const
{
    if (index < 0 || index >= mBtnList.size())
    {
        NMWarn(ctx, << "Couldn't find a widget at index " << index);
        return nullptr;
    }
    return mWidgetList.value(mBtnList.at(index));
}

void NMWidgetListView::setWidgetItemVisible(int index, bool visible)
{
    if (index < 0 || index >= mBtnList.size())
    {
        NMErr(ctx, << "Index out of range!");
        return;
    }
    QPushButton* btn = mBtnList.at(index);
    btn->setChecked(visible);
    mWidgetList.value(btn)->setVisible(visible);
    updateWidgets();
}

void NMWidgetListView::btnPushed(bool checked)
{
    auto* btn = qobject_cast<QPushButton*>(sender());
    if (btn == nullptr || !mWidgetList.contains(btn))
    {
        return;
    }
    mWidgetList.value(btn)->setVisible(checked);
    btn->setChecked(checked);
    updateWidgets();
}

void NMWidgetListView::updateWidgets()
{
    // Everything leaves the layout first, so that the second loop appends the panels in list
    // order. removeWidget() takes a widget out of the layout only; its parent and visibility stay
    // as they are.
    for (QPushButton* btn : qAsConst(mBtnList))
    {
        mVBoxLayout->removeWidget(btn);
        mVBoxLayout->removeWidget(mWidgetList.value(btn));
    }
    for (QPushButton* btn : qAsConst(mBtnList))
    {
        mVBoxLayout->addWidget(btn);
        QWidget* widget = mWidgetList.value(btn);
        // whether the panel is shown with the stack: the stack itself may still be hidden, as
        // it is while the main window is built
        if (widget->isVisibleTo(this))
        {
            btn->setChecked(true);
            mVBoxLayout->addWidget(widget);
        }
    }
}
