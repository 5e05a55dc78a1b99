// The C++ exports once more, as callers built with the other Windows compiler import them: its
// decorated names (vektcom_msvc.def maps them to these functions) and its member convention,
// __thiscall (the object in ECX, the arguments on the stack, removed by the callee), with
// constructors that return the object. Windows only: GCC's own names are exported as well.
#include <new>

#include "common/vektcom.h"

// GCC gives these free functions the member convention as asked (the object in ECX, `ret N`),
// and says under -Wpedantic that the attribute is meant for members.
#pragma GCC diagnostic ignored "-Wattributes"
#define VEKTCOM_MEMBER __attribute__((thiscall))

extern "C" {

VEKTCOM_MEMBER CComCounter *VektComMsvcCounterConstruct(CComCounter *self) { return new (self) CComCounter(); }

VEKTCOM_MEMBER CComCounter *VektComMsvcCounterAssign(CComCounter *self, const CComCounter *other) {
    return &(*self = *other);
}

VEKTCOM_MEMBER unsigned long VektComMsvcCounterGetTickCount(CComCounter *self) { return self->GetTickCount(); }

VEKTCOM_MEMBER CComTimeout *VektComMsvcTimeoutConstruct(CComTimeout *self, unsigned long duration) {
    return new (self) CComTimeout(duration);
}

VEKTCOM_MEMBER CComTimeout *VektComMsvcTimeoutAssign(CComTimeout *self, const CComTimeout *other) {
    return &(*self = *other);
}

VEKTCOM_MEMBER void VektComMsvcTimeoutRestart(CComTimeout *self, unsigned long duration) { self->Restart(duration); }

VEKTCOM_MEMBER unsigned long VektComMsvcTimeoutRemainder(const CComTimeout *self) { return self->Remainder(); }

} // extern "C"
