#pragma once

#include <QRect>

// The area dialog's four fields as the area tools write them: the frame's drag writes the
// area's top-left, the area selection the whole area. The area dialog implements it; its
// fields clamp what they receive to their ranges. UI thread only.
class IAreaFields {
public:
    virtual ~IAreaFields() = default;

    virtual void SetAreaTopLeft(int left, int top) = 0;
    virtual void SetArea(const QRect& area) = 0;
};

// The fields the area tools write into; null while no area dialog exists. UI thread only.
void SetAreaFieldsTarget(IAreaFields* fields);
IAreaFields* AreaFieldsTarget();
