/*
 * Copies an aggregate's chain into a vector and steps through that copy by index; a null
 * mComponent with mListPos -1 marks both an empty and a finished walk.
 */
#include "NMModelComponentIterator.h"

#include "NMIterableComponent.h"

void NMModelComponentIterator::init(NMIterableComponent* aggregate)
{
    mIterList.clear();
    mComponent = nullptr;
    mListPos = -1;
    if (aggregate == nullptr)
    {
        return;
    }

    for (NMModelComponent* comp = aggregate->getInternalStartComponent(); comp != nullptr;
         comp = aggregate->getNextInternalComponent())
    {
        mIterList.push_back(comp);
    }
    reset();
}

void NMModelComponentIterator::reset()
{
    if (mIterList.empty())
    {
        mComponent = nullptr;
        mListPos = -1;
        return;
    }
    mListPos = 0;
    mComponent = mIterList.front();
}

NMModelComponentIterator& NMModelComponentIterator::operator++()
{
    if (mListPos >= 0 && mListPos + 1 < static_cast<int>(mIterList.size()))
    {
        ++mListPos;
        mComponent = mIterList[mListPos];
    }
    else
    {
        // With two members the second increment gets here, and further ones stay here until
        // reset().
        mListPos = -1;
        mComponent = nullptr;
    }
    return *this;
}
