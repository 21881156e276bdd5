#ifndef NMEDITMODELCOMPONENTDIALOG_H
#define NMEDITMODELCOMPONENTDIALOG_H

#include <QWidget>

class QCloseEvent;
class QScrollArea;
class NMComponentEditor;

/*! \brief A window with the property sheet of one model component in group-box form, in a
 *  scroll area with a Close button; closing it reports the component it showed.
 */
class NMEditModelComponentDialog : public QWidget
{
    Q_OBJECT
public:
    explicit NMEditModelComponentDialog(QWidget* parent = nullptr);
    ~NMEditModelComponentDialog() override;

    /*! Hands \a obj to the sheet; the window is titled with the name of what the sheet shows. */
    void setObject(QObject* obj);

signals:
    /*! Sent from inside the close handling: a receiver deletes the window later, not at once. */
    void finishedEditing(QObject* obj);

public slots:
    void update();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    NMComponentEditor* mCompEditor = nullptr;
    QScrollArea* mScrollArea = nullptr;

    Q_DISABLE_COPY(NMEditModelComponentDialog)
};

#endif
