#ifndef NMLOGWIDGET_H
#define NMLOGWIDGET_H

#include <QTextBrowser>

/*! \brief The notifications log: appends the desktop's HTML log lines, links every word that
 *  names a component of the model builder's model to that component, and loads nothing from
 *  outside.
 */
class NMLogWidget : public QTextBrowser
{
    Q_OBJECT
public:
    explicit NMLogWidget(QWidget* parent = nullptr);

    /*! Nothing is read from files or the network: the log shows text and its own links only. */
    QVariant loadResource(int type, const QUrl& name) override;

public slots:
    /*! Appends one message at the end of the log. */
    void insertHtml(const QString& text);
    /*! Empties the log and writes its header line. */
    void clearLog();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    /*! Makes every whole-word occurrence of \a name between \a from and \a to a link to it. */
    void linkName(const QString& name, int from, int to);

    Q_DISABLE_COPY(NMLogWidget)
};

#endif
