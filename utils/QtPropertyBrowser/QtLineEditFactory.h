#ifndef QTLINEEDITFACTORY_H
#define QTLINEEDITFACTORY_H

#include <QStringList>

#include "QtStringPropertyManager.h"
#include "QtWiredEditorFactory.h"

class QtLineEditFactoryPrivate;

/*! \brief Line editors for the properties of a string manager, each behind a "..." button that
 *  asks for the application's larger editor of the property.
 *
 *  A line edit hands its text to the manager only when it loses the focus or on Return or
 *  Enter, not on every key. A click on "..." takes the focus first, so the request carries the
 *  text typed before it; then the editor closes.
 */
class QtLineEditFactory : public QtWiredEditorFactory<QtStringPropertyManager, QtLineEditFactoryPrivate>
{
    Q_OBJECT
public:
    explicit QtLineEditFactory(QObject* parent = nullptr);
    //! Deletes the line edits that are still open; their containers stay with the browser.
    ~QtLineEditFactory() override;

signals:
    //! The request for the auxiliary editor of \a property, with its current text.
    void signalCallAuxEditor(QtProperty* property, const QStringList& value);

public slots:
    //! The request of the "..." button that sent the click, for the property of its editor.
    void slotCallAuxEditor();

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    Q_DECLARE_PRIVATE(QtLineEditFactory)
    Q_DISABLE_COPY(QtLineEditFactory)
    Q_PRIVATE_SLOT(d_func(), void slotPropertyChanged(QtProperty*, const QString&))
    //! Gives every line edit of the property a validator for the expression, or none when it is
    //! not valid; the previous validator goes.
    Q_PRIVATE_SLOT(d_func(), void slotRegExpChanged(QtProperty*, const QRegExp&))
    Q_PRIVATE_SLOT(d_func(), void slotSetValue(QObject*))
    Q_PRIVATE_SLOT(d_func(), void slotEditorDestroyed(QObject*))
};

#endif // QTLINEEDITFACTORY_H
