#ifndef QTLINEEDITFACTORY_H
#define QTLINEEDITFACTORY_H

#include <memory>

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
class QtLineEditFactory : public QtWiredEditorFactory<QtStringPropertyManager>
{
    Q_OBJECT
public:
    explicit QtLineEditFactory(QObject* parent = nullptr);
    //! Deletes the line edits that are still open; their containers stay with the browser.
    ~QtLineEditFactory() override;

signals:
    //! The request for the auxiliary editor of \a property, with its current text.
    void signalCallAuxEditor(QtProperty* property, const QStringList& value);

protected:
    QWidget* createEditor(QtStringPropertyManager* manager, QtProperty* property, QWidget* parent) override;
    bool eventFilter(QObject* object, QEvent* event) override;
    void wire(QtStringPropertyManager* manager, const QtManagerWiring& wiring) override;

private slots:
    //! Gives every line edit of \a property a validator for \a regExp, or none when it is not
    //! valid; the previous validator goes.
    void slotRegExpChanged(QtProperty* property, const QRegExp& regExp);

private:
    std::unique_ptr<QtLineEditFactoryPrivate> d_ptr;

    Q_DISABLE_COPY(QtLineEditFactory)
};

#endif // QTLINEEDITFACTORY_H
