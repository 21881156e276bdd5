#ifndef QTCHAREDITORFACTORY_H
#define QTCHAREDITORFACTORY_H

#include "QtCharEdit.h"
#include "QtCharPropertyManager.h"
#include "QtValueEditorFactory.h"

/*! \brief Character editors for the properties of a character manager.
 */
class QtCharEditorFactory : public QtValueEditorFactory<QtCharPropertyManager, QtCharEdit, QChar>
{
    Q_OBJECT
public:
    explicit QtCharEditorFactory(QObject* parent = nullptr);

private:
    Q_DISABLE_COPY(QtCharEditorFactory)
};

#endif // QTCHAREDITORFACTORY_H
