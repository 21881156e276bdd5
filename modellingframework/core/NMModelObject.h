#ifndef NMMODELOBJECT_H
#define NMMODELOBJECT_H

#include "NMObject.h"

class NMModelController;

/*! \brief Mix-in that carries, unowned, the logger and the model controller of an object
 *  that belongs to a model. */
class NMModelObject : public NMObject
{
public:
    virtual void setModelController(NMModelController* controller) { mController = controller; }
    NMModelController* getModelController() const { return mController; }

protected:
    NMModelController* mController = nullptr;
};

#endif
