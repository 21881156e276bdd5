#ifndef QTGEOMETRYPROPERTYMANAGERPRIVATE_H
#define QTGEOMETRYPROPERTYMANAGERPRIVATE_H

#include <cfloat>
#include <climits>
#include <type_traits>
#include <utility>

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>
#include <QStringList>

#include "QtDoublePropertyManager.h"
#include "QtIntPropertyManager.h"
#include "QtCompoundPropertyManagerPrivate.h"

/* The private parts of the point, size and rectangle managers, written once for the integer
 * types (coordinates in an integer sub-manager) and the floating ones (a double sub-manager,
 * and decimals that the sub-properties share). Every value is written into the sub-properties
 * and every edit of a sub-property comes back as a new value of the compound property, which
 * then passes the manager's own rules (range, constraint). */

inline QString qtCoordinateText(int value, int) { return QString::number(value); }
inline QString qtCoordinateText(double value, int decimals) { return QString::number(value, 'f', decimals); }

inline void qtSetSubDecimals(QtIntPropertyManager*, QtProperty*, int) {}
inline void qtSetSubDecimals(QtDoublePropertyManager* manager, QtProperty* sub, int decimals)
{
    manager->setDecimals(sub, decimals);
}

//! The range of a coordinate sub-property without constraint, and the rounding of its bounds.
template <class Coordinate>
struct QtCoordinateLimits;

template <>
struct QtCoordinateLimits<int>
{
    static int lowest() { return INT_MIN; }
    static int highest() { return INT_MAX; }
    static int bound(int value) { return value; }
};

//! Floating bounds are kept in single precision, so that editors can show them.
template <>
struct QtCoordinateLimits<double>
{
    static double lowest() { return -FLT_MAX; }
    static double highest() { return FLT_MAX; }
    static double bound(double value) { return static_cast<float>(value); }
};

template <class Value>
struct QtPointData
{
    Value val;
    int decimals = 2;
};

template <class Value>
struct QtSizeData : QtBoundedData<Value>
{
    int decimals = 2;
};

template <class Value>
struct QtRectData
{
    Value val;
    Value constraint;
    int decimals = 2;
};

// the value of a geometry record
template <class Value>
const Value& qtValueOf(const QtPointData<Value>& data)
{
    return data.val;
}
template <class Value>
const Value& qtValueOf(const QtSizeData<Value>& data)
{
    return data.val;
}
template <class Value>
const Value& qtValueOf(const QtRectData<Value>& data)
{
    return data.val;
}

template <class Manager, class SubManager, class Data, int KindCount>
class QtGeometryManagerPrivate : public QtCompoundManagerPrivate<Manager, Data, KindCount>
{
public:
    using Coordinate = decltype(std::declval<SubManager>().value(nullptr));

    virtual ~QtGeometryManagerPrivate() = default;

    /*! Creates the sub-manager as a child of \a manager and connects it to the manager's
     *  private slots: slotIntChanged (slotDoubleChanged for floating coordinates) and
     *  slotPropertyDestroyed. */
    void init(Manager* manager)
    {
        this->q_ptr = manager;
        m_subManager = new SubManager(manager);
        this->watch(m_subManager, &SubManager::valueChanged,
                    std::is_same_v<Coordinate, int> ? "slotIntChanged" : "slotDoubleChanged");
    }

    //! An edit of the coordinate sub-property \a sub, passed on to its property.
    void subValueChanged(const QtProperty* sub, Coordinate value)
    {
        this->editValue(sub, [this, value](int kind, Data& data) { edit(kind, value, data); });
    }

    //! Stores \a data and gives \a property one sub-property per name, at 0; the kinds from
    //! \a firstExtentKind on are extents and never fall below 0.
    void initialize(QtProperty* property, const Data& data, const QStringList& names, int firstExtentKind)
    {
        this->m_values[property] = data;
        for (int kind = 0; kind < KindCount; ++kind)
        {
            QtProperty* sub = this->newSubProperty(m_subManager, names.at(kind));
            qtSetSubDecimals(m_subManager, sub, data.decimals);
            m_subManager->setValue(sub, 0);
            if (kind >= firstExtentKind)
            {
                m_subManager->setMinimum(sub, 0);
            }
            this->m_subProperties[kind].attach(property, sub);
        }
    }

    void setSubValue(const QtProperty* property, int kind, Coordinate value)
    {
        m_subManager->setValue(this->subProperty(property, kind), value);
    }

    void setSubRange(const QtProperty* property, int kind, Coordinate minimum, Coordinate maximum)
    {
        m_subManager->setRange(this->subProperty(property, kind), minimum, maximum);
    }

    QString coordinateText(Coordinate value, const Data& data) const { return qtCoordinateText(value, data.decimals); }

    QString valueText(const QtProperty* property) const
    {
        const auto it = this->m_values.constFind(property);
        return it == this->m_values.constEnd() ? QString() : text(it.value());
    }

    //! The field of the record of \a property, or \a defaultValue when it is not held.
    template <class Owner, class Value>
    Value field(Value Owner::*member, const QtProperty* property, const Value& defaultValue = Value()) const
    {
        return qtPropertyData(this->m_values, member, property, defaultValue);
    }

    //! Clamps \a precision into 0..13 and gives it to the property and its sub-properties; the
    //! value stays.
    void setDecimals(QtProperty* property, int precision)
    {
        const auto it = this->m_values.find(property);
        if (it == this->m_values.end())
        {
            return;
        }
        precision = qBound(0, precision, 13);
        if (it.value().decimals == precision)
        {
            return;
        }
        for (int kind = 0; kind < KindCount; ++kind)
        {
            qtSetSubDecimals(m_subManager, this->subProperty(property, kind), precision);
        }
        it.value().decimals = precision;
        emit this->q_ptr->decimalsChanged(property, precision);
    }

    SubManager* m_subManager = nullptr;

protected:
    //! Changes the value in \a data for an edit of its sub-property of kind \a kind.
    virtual void edit(int kind, Coordinate coordinate, Data& data) const = 0;
    virtual QString text(const Data& data) const = 0;
};

template <class Manager, class SubManager, class Value>
class QtPointManagerPrivate : public QtGeometryManagerPrivate<Manager, SubManager, QtPointData<Value>, 2>
{
public:
    enum Kind
    {
        X,
        Y
    };
    using Data = QtPointData<Value>;
    using Base = QtGeometryManagerPrivate<Manager, SubManager, Data, 2>;
    using Coordinate = typename Base::Coordinate;

    void initialize(QtProperty* property)
    {
        Data data;
        data.val = Value(0, 0);
        Base::initialize(property, data, {Manager::tr("X"), Manager::tr("Y")}, 2);
    }

    void setValue(QtProperty* property, const Value& value)
    {
        const auto it = this->m_values.find(property);
        if (it == this->m_values.end() || it.value().val == value)
        {
            return;
        }
        it.value().val = value;
        this->setSubValue(property, X, value.x());
        this->setSubValue(property, Y, value.y());
        this->emitValueChanged(property, value);
    }

protected:
    void edit(int kind, Coordinate coordinate, Data& data) const override
    {
        if (kind == X)
        {
            data.val.setX(coordinate);
        }
        else
        {
            data.val.setY(coordinate);
        }
    }

    QString text(const Data& data) const override
    {
        return Manager::tr("(%1, %2)").arg(this->coordinateText(data.val.x(), data),
                                           this->coordinateText(data.val.y(), data));
    }
};

template <class Manager, class SubManager, class Value>
class QtSizeManagerPrivate : public QtGeometryManagerPrivate<Manager, SubManager, QtSizeData<Value>, 2>
{
public:
    enum Kind
    {
        Width,
        Height
    };
    using Data = QtSizeData<Value>;
    using Base = QtGeometryManagerPrivate<Manager, SubManager, Data, 2>;
    using Coordinate = typename Base::Coordinate;

    void initialize(QtProperty* property)
    {
        Data data;
        data.val = Value(0, 0);
        data.minVal = Value(0, 0);
        data.maxVal = Value(INT_MAX, INT_MAX);
        Base::initialize(property, data, {Manager::tr("Width"), Manager::tr("Height")}, Width);
    }

    //! Bounds the width and the height into the range, each on its own.
    void setValue(QtProperty* property, const Value& value)
    {
        qtSetValueInRange(this->q_ptr, this->m_values, property, value,
                          [this](QtProperty* p, const Data& data) { writeSubValues(p, data); });
    }

    void setBorder(QtProperty* property, QtBorder border, const Value& value)
    {
        qtSetBorderValue(this->q_ptr, this->m_values, property, border, value,
                         [this](QtProperty* p, const Data& data) { writeSubRanges(p, data); });
    }

    void setRange(QtProperty* property, const Value& minimum, const Value& maximum)
    {
        qtSetBorderValues(this->q_ptr, this->m_values, property, minimum, maximum,
                          [this](QtProperty* p, const Data& data) { writeSubRanges(p, data); });
    }

protected:
    void edit(int kind, Coordinate extent, Data& data) const override
    {
        if (kind == Width)
        {
            data.val.setWidth(extent);
        }
        else
        {
            data.val.setHeight(extent);
        }
    }

    QString text(const Data& data) const override
    {
        return Manager::tr("%1 x %2").arg(this->coordinateText(data.val.width(), data),
                                          this->coordinateText(data.val.height(), data));
    }

private:
    void writeSubValues(const QtProperty* property, const Data& data)
    {
        this->setSubValue(property, Width, data.val.width());
        this->setSubValue(property, Height, data.val.height());
    }

    //! Each extent gets its range, then its value.
    void writeSubRanges(const QtProperty* property, const Data& data)
    {
        this->setSubRange(property, Width, data.minVal.width(), data.maxVal.width());
        this->setSubValue(property, Width, data.val.width());
        this->setSubRange(property, Height, data.minVal.height(), data.maxVal.height());
        this->setSubValue(property, Height, data.val.height());
    }
};

template <class Manager, class SubManager, class Value>
class QtRectManagerPrivate : public QtGeometryManagerPrivate<Manager, SubManager, QtRectData<Value>, 4>
{
public:
    enum Kind
    {
        X,
        Y,
        Width,
        Height
    };
    using Data = QtRectData<Value>;
    using Base = QtGeometryManagerPrivate<Manager, SubManager, Data, 4>;
    using Coordinate = typename Base::Coordinate;
    using Limits = QtCoordinateLimits<Coordinate>;

    void initialize(QtProperty* property)
    {
        Data data;
        data.val = Value(0, 0, 0, 0);
        data.constraint = Value(0, 0, 0, 0);
        Base::initialize(property, data,
                         {Manager::tr("X"), Manager::tr("Y"), Manager::tr("Width"), Manager::tr("Height")}, Width);
    }

    //! Clips the normalised rectangle to a set constraint; a rectangle that lies outside it is
    //! dropped.
    void setValue(QtProperty* property, const Value& value)
    {
        const auto it = this->m_values.find(property);
        if (it == this->m_values.end())
        {
            return;
        }
        Data& data = it.value();
        Value rect = value.normalized();
        const Value& constraint = data.constraint;
        if (!constraint.isNull() && !constraint.contains(rect))
        {
            rect.setLeft(qMax(rect.left(), constraint.left()));
            rect.setRight(qMin(rect.right(), constraint.right()));
            rect.setTop(qMax(rect.top(), constraint.top()));
            rect.setBottom(qMin(rect.bottom(), constraint.bottom()));
            if (rect.width() < 0 || rect.height() < 0)
            {
                return;
            }
        }
        if (rect == data.val)
        {
            return;
        }
        data.val = rect;
        writeSubValues(property, rect);
        this->emitValueChanged(property, rect);
    }

    //! Stores the constraint and fits the value into it: first shrunk, then moved.
    void setConstraint(QtProperty* property, const Value& constraint)
    {
        const auto it = this->m_values.find(property);
        if (it == this->m_values.end())
        {
            return;
        }
        Data& data = it.value();
        const Value c = constraint.normalized();
        if (data.constraint == c)
        {
            return;
        }
        const Value oldValue = data.val;
        data.constraint = c;
        if (!c.isNull() && !c.contains(oldValue))
        {
            data.val = fitted(oldValue, c);
        }
        const Value value = data.val;
        emit this->q_ptr->constraintChanged(property, c);

        // a position may reach one past the last pixel of the constraint
        if (c.isNull())
        {
            this->setSubRange(property, X, Limits::lowest(), Limits::highest());
            this->setSubRange(property, Y, Limits::lowest(), Limits::highest());
            this->setSubRange(property, Width, 0, Limits::highest());
            this->setSubRange(property, Height, 0, Limits::highest());
        }
        else
        {
            this->setSubRange(property, X, Limits::bound(c.left()), Limits::bound(c.left() + c.width()));
            this->setSubRange(property, Y, Limits::bound(c.top()), Limits::bound(c.top() + c.height()));
            this->setSubRange(property, Width, 0, Limits::bound(c.width()));
            this->setSubRange(property, Height, 0, Limits::bound(c.height()));
        }
        writeSubValues(property, value);
        if (value != oldValue)
        {
            this->emitValueChanged(property, value);
        }
    }

protected:
    //! A new position moves the rectangle; a new extent keeps its left or top edge, unless the
    //! rectangle would then pass the constraint's far edge, where it is moved back inside.
    void edit(int kind, Coordinate coordinate, Data& data) const override
    {
        const Value& c = data.constraint;
        Value& rect = data.val;
        switch (kind)
        {
        case X:
            rect.moveLeft(coordinate);
            break;
        case Y:
            rect.moveTop(coordinate);
            break;
        case Width:
            rect.setWidth(coordinate);
            if (!c.isNull() && rect.left() + coordinate > c.left() + c.width())
            {
                rect.moveLeft(c.left() + c.width() - coordinate);
            }
            break;
        default:
            rect.setHeight(coordinate);
            if (!c.isNull() && rect.top() + coordinate > c.top() + c.height())
            {
                rect.moveTop(c.top() + c.height() - coordinate);
            }
            break;
        }
    }

    QString text(const Data& data) const override
    {
        const Value& r = data.val;
        return Manager::tr("[(%1, %2), %3 x %4]")
            .arg(this->coordinateText(r.x(), data), this->coordinateText(r.y(), data),
                 this->coordinateText(r.width(), data), this->coordinateText(r.height(), data));
    }

private:
    static Value fitted(Value rect, const Value& c)
    {
        if (rect.width() > c.width())
        {
            rect.setWidth(c.width());
        }
        if (rect.height() > c.height())
        {
            rect.setHeight(c.height());
        }
        if (rect.left() < c.left())
        {
            rect.moveLeft(c.left());
        }
        else if (rect.right() > c.right())
        {
            rect.moveRight(c.right());
        }
        if (rect.top() < c.top())
        {
            rect.moveTop(c.top());
        }
        else if (rect.bottom() > c.bottom())
        {
            rect.moveBottom(c.bottom());
        }
        return rect;
    }

    void writeSubValues(const QtProperty* property, const Value& rect)
    {
        this->setSubValue(property, X, rect.x());
        this->setSubValue(property, Y, rect.y());
        this->setSubValue(property, Width, rect.width());
        this->setSubValue(property, Height, rect.height());
    }
};

#endif // QTGEOMETRYPROPERTYMANAGERPRIVATE_H
