#ifndef NMCONDITIONALITERCOMPONENT_H
#define NMCONDITIONALITERCOMPONENT_H

#include "NMIterableComponent.h"

/*! \brief An aggregate whose run does nothing: it runs neither sub-components nor a process. */
class NMConditionalIterComponent : public NMIterableComponent
{
    Q_OBJECT

public:
    /*! \a parent is not used: the component is made without one. */
    explicit NMConditionalIterComponent(QObject* parent = nullptr);

    void iterativeComponentUpdate(const Repository& repo, unsigned int minLevel, unsigned int maxLevel) override;
};

#endif
