// Force-feedback effects: fills the current joystick's effect slots with the four standard
// effects and the button reflex effects, and maps the play calls' percent, degree and second
// arguments onto DirectInput effect parameters.
#include "platform/plffb.h"

#include <cmath>
#include <cstring>

#include "platform/plcore.h"

// Turns calls in percent, degrees and seconds into DirectInput effects held in the slots of a
// PlJoystick. The creation calls fill the slots of the joystick they are given, while the play and
// stop calls work on g_plJoysticks.current and do nothing when the slot there is empty. A play
// call rewrites the parameters of an existing effect and starts it; the button reflex calls create
// and release whole effects instead. A reflex effect takes the lowest empty slot, so the standard
// effects have to be created first to get theirs.
enum : uint32_t { PL_LOG_DEVICE = 32 };

// Static because PlESEffectBase returns a structure pointing at this array; a local one would be
// gone before the caller hands the structure to DirectInput.
static DWORD s_axes[2] = {DIJOFS_X, DIJOFS_Y};

// An effect on both stick axes in polar coordinates: infinite, full gain, no trigger.
static DIEFFECT PlESEffectBase(LONG *direction, void *params, DWORD paramSize)
{
    DIEFFECT e;
    memset(&e, 0, sizeof e);
    e.dwSize = sizeof e;
    // Axes and trigger buttons are given as DIJOFS offsets. A polar direction is in hundredths of
    // a degree in the first element, with the second left at 0.
    e.dwFlags = DIEFF_OBJECTOFFSETS | DIEFF_POLAR;
    e.dwDuration = INFINITE;
    e.dwSamplePeriod = 0;
    e.dwGain = DI_FFNOMINALMAX;
    e.dwTriggerButton = DIEB_NOTRIGGER;
    e.dwTriggerRepeatInterval = 0;
    e.cAxes = 2;
    e.rgdwAxes = s_axes;
    e.rglDirection = direction;
    e.lpEnvelope = nullptr;
    e.cbTypeSpecificParams = paramSize;
    e.lpvTypeSpecificParams = params;
    e.dwStartDelay = 0;
    return e;
}

// Fills one slot and leaves an occupied one alone: a second call for the same slot returns -1. The
// slot keeps the reference that CreateEffect returns, and nothing is started here.
static int PlESCreateStandard(PlJoystick *j, int slot, REFGUID kind, LONG degrees100, void *params,
                              DWORD paramSize, const char *name)
{
    if (!j || !j->device || j->effects[slot])
        return -1;
    LONG direction[2] = {degrees100, 0};
    DIEFFECT e = PlESEffectBase(direction, params, paramSize);
    IDirectInputEffect *fx = nullptr;
    HRESULT hr = j->device->CreateEffect(kind, &e, &fx, nullptr);
    // A success code with a null effect counts as a failure too; PlESErrorText then logs its
    // generic text.
    if (!DI_SUCCEEDED(hr) || !fx) {
        PlESErrorText(name, hr);
        return -1;
    }
    j->effects[slot] = fx;
    return 0;
}

int PlESCreateBuffeting(PlJoystick *j)
{
    // The period is in microseconds: 120000 is 0.12 s, a little over 8 cycles per second. The full
    // magnitude is a starting value that PlESBuffeting replaces.
    DIPERIODIC p = {DI_FFNOMINALMAX, 0, 0, 120000};
    return PlESCreateStandard(j, PL_FX_BUFFETING, GUID_Sine, 9000, &p, sizeof p, "PlESCreateBuffeting.");
}

int PlESCreateYVibration(PlJoystick *j)
{
    DIPERIODIC p = {DI_FFNOMINALMAX, 0, 0, 1000000};
    return PlESCreateStandard(j, PL_FX_YVIBRATION, GUID_Sine, 0, &p, sizeof p, "PlESCreateYVibration.");
}

int PlESCreateJolt(PlJoystick *j)
{
    DICONSTANTFORCE c = {DI_FFNOMINALMAX};
    return PlESCreateStandard(j, PL_FX_JOLT, GUID_ConstantForce, 0, &c, sizeof c, "PlESCreateJolt");
}

int PlESCreateVectorForce(PlJoystick *j)
{
    DICONSTANTFORCE c = {DI_FFNOMINALMAX};
    return PlESCreateStandard(j, PL_FX_VECTORFORCE, GUID_ConstantForce, 0, &c, sizeof c, "PlESCreateVectorForce");
}

// Effects made before a failure stay in their slots. A second run on the same joystick therefore
// fails at buffeting, whose slot is already taken.
int PlESCreateEffects(PlJoystick *j)
{
    if (PlESCreateBuffeting(j) != 0)
        return -1;
    if (PlESCreateYVibration(j) != 0)
        return -1;
    if (PlESCreateJolt(j) != 0)
        return -1;
    return PlESCreateVectorForce(j);
}

IDirectInputEffect *PlESGetEffect(int slot)
{
    PlJoystick *j = g_plJoysticks.current;
    if (!j || slot < 0 || slot >= PL_JOY_EFFECT_SLOTS)
        return nullptr;
    return j->effects[slot];
}

// The effect a play call acts on: null without a current force-feedback joystick.
static IDirectInputEffect *PlESPlayable(int slot)
{
    PlJoystick *j = g_plJoysticks.current;
    if (!j || !j->device || !j->forceFeedback)
        return nullptr;
    // The slot is not range-checked here, so callers pass one of the four standard slot constants.
    // The result is also null when that effect was not created.
    return j->effects[slot];
}

// DirectInput takes over just the members named in flags, so callers can leave the others at the
// base defaults. DIEP_START among the flags also starts the effect.
static void PlESSet(IDirectInputEffect *fx, DIEFFECT *e, DWORD flags, const char *name)
{
    HRESULT hr = fx->SetParameters(e, flags);
    if (!DI_SUCCEEDED(hr))
        PlESErrorText(name, hr);
}

void PlESBuffeting(int32_t percent)
{
    if (percent == 0) {
        PlESBuffetingStop();
        return;
    }
    IDirectInputEffect *fx = PlESPlayable(PL_FX_BUFFETING);
    if (!fx)
        return;
    // Percent to DirectInput's 0..10000 scale: 35 gives 3500.
    DIPERIODIC p = {(DWORD)(percent * 100), 0, 0, 120000};
    // The null direction is not read, as DIEP_DIRECTION is missing from the flags; the one set at
    // creation stays.
    DIEFFECT e = PlESEffectBase(nullptr, &p, sizeof p);
    PlESSet(fx, &e, DIEP_TYPESPECIFICPARAMS | DIEP_START, "PlESBuffeting");
}

void PlESYVibration(int32_t startLevel, int32_t level, int32_t frequency)
{
    if (startLevel == 0 && level == 0) {
        PlESYVibrationStop();
        return;
    }
    IDirectInputEffect *fx = PlESPlayable(PL_FX_YVIBRATION);
    // No period follows from a frequency of 0 or below: such a call changes nothing.
    if (!fx || frequency <= 0)
        return;
    DIPERIODIC p = {(DWORD)(level * 100), 0, 0, (DWORD)std::lround(1000000.0 / frequency)};
    // The envelope climbs from startLevel to level over 3 seconds and has no fade. With 40, 80 and
    // 20 the attack level is 4000, the magnitude 8000 and the period 1000000 / 20 = 50000
    // microseconds.
    DIENVELOPE env = {sizeof(DIENVELOPE), (DWORD)(startLevel * 100), 3000000, (DWORD)(level * 100), 0};
    DIEFFECT e = PlESEffectBase(nullptr, &p, sizeof p);
    e.lpEnvelope = &env;
    PlESSet(fx, &e, DIEP_TYPESPECIFICPARAMS | DIEP_ENVELOPE | DIEP_START, "PlESYVibration");
}

void PlESJolt(int32_t strength, int32_t direction, double duration)
{
    if (strength == 0)
        return;
    IDirectInputEffect *fx = PlESPlayable(PL_FX_JOLT);
    if (!fx)
        return;
    DICONSTANTFORCE c = {strength * 100};
    LONG dir[2] = {direction * 100, 0};
    DIEFFECT e = PlESEffectBase(dir, &c, sizeof c);
    // Seconds to microseconds: 0.25 gives 250000. DIEP_DURATION must be among the flags, or the
    // infinite duration from creation would stay in force.
    e.dwDuration = (DWORD)std::llround(duration * 1000000.0);
    PlESSet(fx, &e, DIEP_TYPESPECIFICPARAMS | DIEP_DIRECTION | DIEP_DURATION | DIEP_START, "PlESJolt");
}

void PlESVectorForce(int32_t strength, int32_t direction)
{
    // Zero returns without a stop, unlike in PlESBuffeting, so a force already playing goes on.
    if (strength == 0)
        return;
    IDirectInputEffect *fx = PlESPlayable(PL_FX_VECTORFORCE);
    if (!fx)
        return;
    DICONSTANTFORCE c = {strength * 100};
    LONG dir[2] = {direction * 100, 0};
    DIEFFECT e = PlESEffectBase(dir, &c, sizeof c);
    // Without DIEP_DURATION the infinite duration from creation holds, so the force lasts until
    // something else ends it.
    PlESSet(fx, &e, DIEP_TYPESPECIFICPARAMS | DIEP_DIRECTION | DIEP_START, "PlESVectorForce");
}

void PlESBuffetingStop(void)
{
    if (IDirectInputEffect *fx = PlESPlayable(PL_FX_BUFFETING))
        fx->Stop();
}

void PlESYVibrationStop(void)
{
    if (IDirectInputEffect *fx = PlESPlayable(PL_FX_YVIBRATION))
        fx->Stop();
}

// The returned slot is empty in either case, which lets PlESButtonReflexJolt store its new effect
// there directly. The standard effects are scanned too but do not match, since they were created
// with DIEB_NOTRIGGER.
int PlESButtonReflexJoltStop(int32_t button)
{
    PlJoystick *j = g_plJoysticks.current;
    if (!j || !j->device)
        return PL_FX_NO_SLOT;
    int firstEmpty = PL_FX_NO_SLOT;
    for (int slot = 0; slot < PL_JOY_EFFECT_SLOTS; slot++) {
        IDirectInputEffect *fx = j->effects[slot];
        if (!fx) {
            if (firstEmpty == PL_FX_NO_SLOT)
                firstEmpty = slot;
            continue;
        }
        DIEFFECT e;
        memset(&e, 0, sizeof e);
        e.dwSize = sizeof e;
        if (DI_SUCCEEDED(fx->GetParameters(&e, DIEP_TRIGGERBUTTON)) &&
            e.dwTriggerButton == (DWORD)DIJOFS_BUTTON(button)) {
            // The effect is taken off the device before the slot's reference is given up.
            fx->Unload();
            fx->Release();
            j->effects[slot] = nullptr;
            return slot;
        }
    }
    return firstEmpty;
}

int PlESButtonReflexJolt(int32_t button, int32_t strength, int32_t direction, double duration)
{
    PlJoystick *j = g_plJoysticks.current;
    if (!j || !j->device) {
        PlDebugPrintf(PL_LOG_DEVICE, "No joystick loaded. PlESButtonReflexJolt()\n");
        return -1;
    }
    if (duration < 0)
        return -1;
    // Percent to the 0..10000 scale again: 50 gives 5000. The same value serves as the offset,
    // which shifts the sine's centre from 0 to 5000.
    LONG magnitude = (LONG)std::lround(strength * 0.01 * 10000.0);
    // The seconds are rounded to a whole number before scaling, so 1.6 gives a period of 2000000.
    // The effect's own duration stays infinite.
    DIPERIODIC p = {(DWORD)magnitude, magnitude, 0, (DWORD)(std::nearbyint(duration) * 1000000.0)};
    LONG dir[2] = {direction * 100, 0};
    DIEFFECT e = PlESEffectBase(dir, &p, sizeof p);
    e.dwTriggerButton = DIJOFS_BUTTON(button);
    // The button's old reflex goes first, so a button holds one at a time; if the creation below
    // fails, the button is left without one.
    int slot = PlESButtonReflexJoltStop(button);
    // Relies on PL_FX_NO_SLOT, 10, being no smaller than the slot count.
    if (slot >= PL_JOY_EFFECT_SLOTS)
        return -1;
    IDirectInputEffect *fx = nullptr;
    HRESULT hr = j->device->CreateEffect(GUID_Sine, &e, &fx, nullptr);
    if (!DI_SUCCEEDED(hr) || !fx) {
        PlESErrorText("PlESButtonReflexJolt", hr);
        return -1;
    }
    j->effects[slot] = fx;
    return 0;
}

// Acts on the whole device, reflex effects included, and is silently skipped without a current
// force-feedback joystick.
static void PlESCommand(DWORD command)
{
    PlJoystick *j = g_plJoysticks.current;
    if (j && j->device && j->forceFeedback)
        j->device->SendForceFeedbackCommand(command);
}

void PlESPauseAll(void) { PlESCommand(DISFFC_PAUSE); }
void PlESContinueAll(void) { PlESCommand(DISFFC_CONTINUE); }

void PlESErrorText(const char *function, HRESULT result)
{
    if (!function)
        return;
    const char *text;
    switch (result) {
    case DIERR_DEVICENOTREG: text = "Force Feedback Device Not Registered.  "; break;
    case DIERR_DEVICEFULL: text = "Force Feedback Joystick Full.  "; break;
    case DIERR_INCOMPLETEEFFECT: text = "Incomplete effect.  "; break;
    case DIERR_EFFECTPLAYING: text = "Effect already playing.  "; break;
    case DIERR_NOTINITIALIZED: text = "Parameters/Device not initialized.  "; break;
    case DIERR_INPUTLOST: text = "Input device lost.  "; break;
    case DIERR_INVALIDPARAM: text = "Invalid Parameters when creating effects.  "; break;
    default: text = "Generic Error, undetermined.  "; break;
    }
    // The texts end in two blanks that set off the function name, as in "Incomplete effect.
    // PlESJolt".
    PlDebugPrintf(PL_LOG_DEVICE, "%s%s\r\n", text, function);
}
