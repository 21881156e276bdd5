#ifndef NMOBJECT_H
#define NMOBJECT_H

class NMLogger;

/*! \brief Mix-in that carries, unowned, the logger an object writes its messages to. */
class NMObject
{
public:
    virtual ~NMObject() = default;

    virtual void setLogger(NMLogger* logger) { mLogger = logger; }
    NMLogger* getLogger() const { return mLogger; }

protected:
    NMLogger* mLogger = nullptr;
};

#endif
