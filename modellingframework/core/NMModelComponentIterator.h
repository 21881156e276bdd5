#ifndef NMMODELCOMPONENTITERATOR_H
#define NMMODELCOMPONENTITERATOR_H

#include <vector>

class NMIterableComponent;
class NMModelComponent;

/*! \brief Walks a snapshot of an aggregate's chain, taken by init(); later changes of the
 *  chain do not affect it. The current member is null past the end. */
class NMModelComponentIterator
{
public:
    NMModelComponentIterator() = default;

    void init(NMIterableComponent* aggregate);
    /*! Back to the first member of the snapshot. */
    void reset();
    bool isAtEnd() const { return mComponent == nullptr; }

    NMModelComponentIterator& operator++();
    NMModelComponent* operator*() const { return mComponent; }
    bool operator==(const NMModelComponent* comp) const { return mComponent == comp; }
    bool operator!=(const NMModelComponent* comp) const { return mComponent != comp; }

private:
    std::vector<NMModelComponent*> mIterList;
    NMModelComponent* mComponent = nullptr;
    int mListPos = -1;
};

#endif
