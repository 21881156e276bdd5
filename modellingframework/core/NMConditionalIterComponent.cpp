/*
 * Builds a parentless iterable aggregate with the base class's initial attributes and gives its
 * iteration hook an empty body.
 */
#include "NMConditionalIterComponent.h"

NMConditionalIterComponent::NMConditionalIterComponent(QObject* /*parent*/) : NMIterableComponent(nullptr)
{
    NMIterableComponent::initAttributes();
}

void NMConditionalIterComponent::iterativeComponentUpdate(const Repository& /*repo*/, unsigned int /*minLevel*/,
                                                          unsigned int /*maxLevel*/)
{
}
