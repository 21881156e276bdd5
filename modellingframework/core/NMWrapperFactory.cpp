/*
 * Supplies the empty component info that factories inherit unless they override it.
 */
#include "NMWrapperFactory.h"

NMWrapperFactory::NMWrapperFactory(QObject* parent) : QObject(parent) {}

NMWrapperFactory::~NMWrapperFactory() = default;

QString NMWrapperFactory::getComponentInfo()
{
    return QString();
}
