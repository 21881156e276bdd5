#ifndef QTSTRINGLISTPROPERTYMANAGER_H
#define QTSTRINGLISTPROPERTYMANAGER_H

#include <memory>

#include "QtAbstractPropertyManager.h"

class QtStringListPropertyManagerPrivate;

/*! \brief Holds string-list properties as one text in brace notation and hands them out as
 *  flat string lists in which brace items mark the nesting.
 *
 *  The list of the strings a and b is written {{a}{b}}; a list of lists, or of lists of lists,
 *  adds one level of braces each. The flat form of {{a}{b}} is the four items "{", "{a}",
 *  "{b}", "}". A text that is not valid is stored and shown as it is and read back as a
 *  marker list.
 */
class QtStringListPropertyManager : public QtAbstractPropertyManager
{
    Q_OBJECT
public:
    explicit QtStringListPropertyManager(QObject* parent = nullptr);
    ~QtStringListPropertyManager() override;

    QStringList value(const QtProperty* property) const;

    QString valueText(const QtProperty* property) const override;

    //! The flat list of a brace text; "invalid expression: " and the text for an invalid one.
    static QStringList StringToStringList(const QString& text);
    static QString StringListToString(const QStringList& list);

signals:
    void valueChanged(QtProperty* property, const QStringList& value);

public slots:
    void setValue(QtProperty* property, const QStringList& value);
    //! The nesting level 1, 2 or 3 of a brace text, or -1 for an invalid text.
    static int validateExpression(const QString& text);

protected:
    void initializeProperty(QtProperty* property) override;
    void uninitializeProperty(QtProperty* property) override;

private:
    std::unique_ptr<QtStringListPropertyManagerPrivate> d_ptr;

    Q_DISABLE_COPY(QtStringListPropertyManager)
};

#endif // QTSTRINGLISTPROPERTYMANAGER_H
