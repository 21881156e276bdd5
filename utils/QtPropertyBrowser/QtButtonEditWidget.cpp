#include "QtButtonEditWidget.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>

#include "QtPropertyBrowserUtils.h"

QtButtonEditWidget::QtButtonEditWidget(QWidget* parent)
    : QWidget(parent), m_pixmapLabel(new QLabel), m_label(new QLabel), m_button(new QToolButton)
{
    auto* layout = new QHBoxLayout(this);
    setupTreeViewEditorMargin(layout);
    layout->setSpacing(0);
    layout->addWidget(m_pixmapLabel);
    layout->addWidget(m_label);
    layout->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Ignored));

    m_button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
    m_button->setFixedWidth(20);
    setFocusProxy(m_button);
    setFocusPolicy(m_button->focusPolicy());
    m_button->setText(tr("..."));
    m_button->installEventFilter(this);
    layout->addWidget(m_button);
}

bool QtButtonEditWidget::eventFilter(QObject* object, QEvent* event)
{
    if (object == m_button && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease))
    {
        switch (static_cast<QKeyEvent*>(event)->key())
        {
        case Qt::Key_Escape:
        case Qt::Key_Enter:
        case Qt::Key_Return:
            // unaccepted and withheld from the button, the key goes on to the parents
            event->ignore();
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(object, event);
}

void QtButtonEditWidget::paintEvent(QPaintEvent*) { paintEditorBackground(this); }

void QtButtonEditWidget::showValue(const QPixmap& swatch, const QString& text)
{
    m_pixmapLabel->setPixmap(swatch);
    m_label->setText(text);
}
