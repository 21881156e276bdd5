#ifndef NMABSTRACTACTION_H
#define NMABSTRACTACTION_H

#include <QAction>
#include <QMap>
#include <QString>
#include <QVariant>

/*! \brief A user tool: a tool bar action that runs a stored user model; it knows the model's
 *  name and folder and how each output component is shown after a run.
 */
class NMAbstractAction : public QAction
{
    Q_OBJECT
public:
    enum NMActionOutputType
    {
        NM_ACTION_DISPLAY_BUFFER = 0,
        NM_ACTION_DISPLAY_FILENAME = 1
    };
    Q_ENUM(NMActionOutputType)

    using NMOutputMap = QMap<QString, NMActionOutputType>;

    explicit NMAbstractAction(QObject* parent = nullptr) : QAction(parent) {}

    /*! The user model's name (the base name of its model file). */
    QString mModelName;
    /*! The folder that holds the model. */
    QString mModelPath;

public slots:
    /*! Receives the main window's changes of the user settings. */
    virtual void updateSettings(const QString& key, QVariant value) = 0;

private:
    Q_DISABLE_COPY(NMAbstractAction)
};

#endif
