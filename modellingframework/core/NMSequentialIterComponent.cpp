#include "NMSequentialIterComponent.h"

NMSequentialIterComponent::NMSequentialIterComponent(QObject* parent) : NMIterableComponent(nullptr)
{
    setParent(parent);
    NMIterableComponent::initAttributes();
}

NMSequentialIterComponent::~NMSequentialIterComponent() = default;

void NMSequentialIterComponent::setNumIterations(unsigned int numiter)
{
    if (numiter == 0 || numiter == mNumIterations)
    {
        return;
    }
    mNumIterations = numiter;
    emit NumIterationsChanged(numiter);
}

void NMSequentialIterComponent::setNumIterationsExpression(QStringList iterExpr)
{
    mNumIterationsExpression = iterExpr;
    emit NumIterationsExpressionChanged();
}
