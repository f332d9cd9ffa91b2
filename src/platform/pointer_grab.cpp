#include "platform/pointer_grab.h"

#include "platform/x11/x11_pointer_grab.h"

namespace {
TPointerGrabFactory& FakeFactory() {
    static TPointerGrabFactory factory;
    return factory;
}
} // namespace

std::unique_ptr<IPointerGrab> CreatePointerGrab() {
    if (FakeFactory())
        return FakeFactory()();
    auto grab = std::make_unique<X11PointerGrab>();
    if (!grab->IsOpen())
        return nullptr;
    return grab;
}

void SetPointerGrabFactoryForTesting(TPointerGrabFactory factory) {
    FakeFactory() = std::move(factory);
}
