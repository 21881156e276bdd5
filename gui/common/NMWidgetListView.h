#ifndef NMWIDGETLISTVIEW_H
#define NMWIDGETLISTVIEW_H

#include <QList>
#include <QMap>
#include <QString>
#include <QWidget>

class QPushButton;
class QVBoxLayout;

/*! \brief A vertical stack of collapsible panels, each a checkable header button above its
 *  widget; a panel is open while its button is checked.
 */
class NMWidgetListView : public QWidget
{
    Q_OBJECT
public:
    explicit NMWidgetListView(QWidget* parent = nullptr);

    /*! Appends a panel of \a widget under a header labelled \a btnLabel; null is ignored. */
    void addWidgetItem(QWidget* widget, const QString& btnLabel);

    int getWidgetItemCount() const { return mBtnList.size(); }
    /*! The header text without "&"; empty for an index out of range. */
    QString getWidgetItemName(int index) const;
    bool isWidgetItemVisible(int index) const;
    QWidget* getWidgetItem(int index) const;

public slots:
    void setWidgetItemVisible(int index, bool visible);
    void btnPushed(bool checked);
    void updateWidgets();

private:
    QList<QPushButton*> mBtnList;
    QMap<QPushButton*, QWidget*> mWidgetList;
    QVBoxLayout* mVBoxLayout;

    static const char* const ctx;

    Q_DISABLE_COPY(NMWidgetListView)
};

#endif
