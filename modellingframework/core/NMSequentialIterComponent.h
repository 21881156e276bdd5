#ifndef NMSEQUENTIALITERCOMPONENT_H
#define NMSEQUENTIALITERCOMPONENT_H

#include "NMIterableComponent.h"

/*! \brief The aggregate that runs its content a counted number of times; roots,
 *  aggregates and process components of a model are of this class. */
class NMSequentialIterComponent : public NMIterableComponent
{
    Q_OBJECT
    // specified notify signal: this class's own NMModelComponentChanged, which it never emits; the
    // setters announce through NumIterationsChanged and NumIterationsExpressionChanged
    Q_PROPERTY(unsigned int NumIterations READ getNumIterations WRITE setNumIterations NOTIFY NMModelComponentChanged)
    Q_PROPERTY(QStringList NumIterationsExpression READ getNumIterationsExpression WRITE setNumIterationsExpression
                   NOTIFY NMModelComponentChanged)

public:
    explicit NMSequentialIterComponent(QObject* parent = nullptr);
    ~NMSequentialIterComponent() override;

    /*! Ignores 0 and an unchanged number. */
    void setNumIterations(unsigned int numiter);
    unsigned int getNumIterations() const { return mNumIterations; }

    void setNumIterationsExpression(QStringList iterExpr);
    QStringList getNumIterationsExpression() const { return mNumIterationsExpression; }

    /*! The number of iterations for \a step (counted from 1): the evaluated entry of
     *  NumIterationsExpression for the step, else NumIterations; throws NMMfwException
     *  (NMModelComponent_InvalidParameter) when the entry gives no unsigned number. */
    unsigned int evalNumIterationsExpression(unsigned int step);

    /*! Also takes the number of iterations for the first step of a run. */
    void linkComponents(unsigned int step, const Repository& repo) override;
    /*! Runs the steps from IterationStep on; the number of iterations is evaluated again
     *  after every step. */
    void iterativeComponentUpdate(const Repository& repo, unsigned int minLevel, unsigned int maxLevel) override;

signals:
    /*! Hides the base's signal of that name: connect to NMModelComponent::NMModelComponentChanged
     *  for the structural changes that aggregates announce. */
    void NMModelComponentChanged();
    void NumIterationsChanged(unsigned int numiter);
    void NumIterationsExpressionChanged();

protected:
    unsigned int mNumIterations = 1;
    QStringList mNumIterationsExpression;
};

#endif
