/*
 * Counts the iterations of a component whose number of runs may be fixed or come from a list of
 * expressions. Linking evaluates the expression for the current step and stores the result, which
 * the update loop then takes as its first bound, so linkComponents has to come before
 * iterativeComponentUpdate. The loop evaluates again after a step, so the bound can grow or shrink
 * during a run.
 */
#include "NMSequentialIterComponent.h"

#include "NMMfwException.h"
#include "NMModelController.h"
#include "NMProcess.h"

NMSequentialIterComponent::NMSequentialIterComponent(QObject* parent) : NMIterableComponent(parent)
{
    NMIterableComponent::initAttributes();
}

NMSequentialIterComponent::~NMSequentialIterComponent() = default;

void NMSequentialIterComponent::setNumIterations(unsigned int numiter)
{
    // A 0 evaluated after a step therefore ends the loop but leaves the stored number as it was.
    if (numiter == 0 || numiter == mNumIterations)
    {
        return;
    }
    mNumIterations = numiter;
    emit NumIterationsChanged(numiter);
}

// specified: stored and announced also when unchanged
void NMSequentialIterComponent::setNumIterationsExpression(QStringList iterExpr)
{
    mNumIterationsExpression = iterExpr;
    emit NumIterationsExpressionChanged();
}

unsigned int NMSequentialIterComponent::evalNumIterationsExpression(unsigned int step)
{
    if (step == 0 || mNumIterationsExpression.isEmpty())
    {
        return mNumIterations;
    }

    // Steps past the end of the list reuse the last entry: with "3" and "5", step 1 takes "3",
    // step 2 and later steps take "5".
    const QString expr = static_cast<int>(step) > mNumIterationsExpression.size() ? mNumIterationsExpression.last()
                                                                                 : mNumIterationsExpression.at(step - 1);
    const QString result = mController != nullptr ? mController->processStringParameter(this, expr) : expr;
    if (result.isEmpty())
    {
        return mNumIterations;
    }

    bool ok = false;
    // Text such as "-1" or "2.5" fails here and leads to the exception, while "0" is valid and
    // means no iterations.
    const unsigned int numIter = result.toUInt(&ok, 10);
    if (ok)
    {
        return numIter;
    }

    emit signalExecutionStopped();
    NMMfwException e(NMMfwException::NMModelComponent_InvalidParameter);
    e.setSource(objectName().toStdString());
    e.setDescription((objectName() + QStringLiteral("::iterativeComponentUpdate(): ERROR ")
                      + QStringLiteral("- invalid NumIterationsExpression '") + result + QStringLiteral("'!\n"))
                         .toStdString());
    throw e;
}

void NMSequentialIterComponent::linkComponents(unsigned int step, const Repository& repo)
{
    processUserID();
    // Assigned directly, so unlike in the setter a 0 is stored, and no change signal is emitted.
    mNumIterations = evalNumIterationsExpression(mIterationStep);
    if (mProcess != nullptr)
    {
        mProcess->linkInPipeline(step, repo);
    }
}

void NMSequentialIterComponent::iterativeComponentUpdate(const Repository& repo, unsigned int minLevel,
                                                         unsigned int maxLevel)
{
    mIterationStepRun = mIterationStep;
    // Zero-based index of the step about to run. With bounds 3 for step 1 and 5 from step 2 on, a
    // run starting at step 1 makes five passes.
    unsigned int i = mIterationStep - 1;
    // the number of iterations is evaluated again after every step, for the next one
    unsigned int numIter = mNumIterations;
    while (i < numIter)
    {
        if (mController != nullptr && mController->isModelAbortionRequested())
        {
            break;
        }
        emit signalProgress(static_cast<float>(mIterationStepRun));
        componentUpdateLogic(repo, minLevel, maxLevel, i);
        ++i;
        numIter = evalNumIterationsExpression(mIterationStepRun + 1);
        setNumIterations(numIter);
        ++mIterationStepRun;
    }
    // Also reached after an abortion request, so the next run starts from the configured step
    // again.
    mIterationStepRun = mIterationStep;
    emit signalProgress(static_cast<float>(mIterationStep));
}
