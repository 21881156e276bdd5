#include "QtBoolEdit.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QMouseEvent>

#include "QtPropertyBrowserUtils.h"

QtBoolEdit::QtBoolEdit(QWidget* parent) : QWidget(parent), m_checkBox(new QCheckBox(this))
{
    auto* layout = new QHBoxLayout(this);
    setupTreeViewEditorMargin(layout);
    layout->addWidget(m_checkBox);
    connect(m_checkBox, &QCheckBox::toggled, this, &QtBoolEdit::toggled);
    setFocusProxy(m_checkBox);
    m_checkBox->setText(tr("True"));
}

bool QtBoolEdit::isChecked() const { return m_checkBox->isChecked(); }

void QtBoolEdit::setChecked(bool checked)
{
    m_checkBox->setChecked(checked);
    m_checkBox->setText(m_checkBox->isChecked() ? tr("True") : tr("False"));
}

bool QtBoolEdit::blockCheckBoxSignals(bool block) { return m_checkBox->blockSignals(block); }

void QtBoolEdit::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
    {
        m_checkBox->click();
        event->accept();
    }
    else
    {
        QWidget::mousePressEvent(event);
    }
}

void QtBoolEdit::paintEvent(QPaintEvent*) { paintEditorBackground(this); }
