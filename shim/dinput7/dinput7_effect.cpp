// Force-feedback effects of the DirectInput stand-in: periodic sine and constant force with
// polar directions, durations, gains, envelopes and trigger buttons. On an SDL joystick with
// haptics they become SDL_Haptic effects; on a test joystick they are only recorded, so tests
// can read back what the platform asked for.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>

#include "shim/dinput7/dinput7_internal.h"
#include "shim/dinput7/dinput7_testctl.h"

// Upper bound on the effects one joystick can own; DiEffectCreate lowers it when the haptic device
// holds fewer.
enum { DI_EFFECTS_PER_DEVICE = 16 };

// One effect bound to a joystick source. It keeps its own copy of the parameters, so
// SetParameters, Download and Start are separate steps: parameters collect in the fields,
// DownloadLocked converts them with ToSdl, and StartLocked runs the result. The object outlives
// its joystick: after Orphan, joy_ is null and the calls that need a device answer DIERR_INPUTLOST
// until the owner calls Release.
class DiEffect final : public IDirectInputEffect {
public:
    // Starts from an endless, full-gain effect without a trigger button. Axes, direction and
    // type-specific parameters have no usable default, which is why have_ tracks them.
    DiEffect(DiJoySource *joy, bool sine) : joy_(joy), sine_(sine)
    {
        memset(&p_, 0, sizeof p_);
        p_.dwSize = sizeof p_;
        p_.dwDuration = INFINITE;
        p_.dwGain = DI_FFNOMINALMAX;
        p_.dwTriggerButton = DIEB_NOTRIGGER;
        memset(&periodic_, 0, sizeof periodic_);
        memset(&constant_, 0, sizeof constant_);
        memset(&envelope_, 0, sizeof envelope_);
        // The list holds a plain pointer, so Release has to take it out again before the object is
        // freed.
        joy_->effects.push_back(this);
    }

    // Copies the fields named by flags, then downloads and, with DIEP_START, plays once. All reads
    // of the caller's arrays end before it returns, so the caller may free them afterwards.
    HRESULT SetParameters(const DIEFFECT *e, DWORD flags) override
    {
        std::lock_guard<std::recursive_mutex> lock(DiHubGet().mutex);
        if (!joy_)
            return DIERR_INPUTLOST;
        if (!e || e->dwSize != sizeof(DIEFFECT))
            return DIERR_INVALIDPARAM;
        // Check everything first: a refused call keeps the previous parameters.
        if (flags & DIEP_AXES) {
            if (e->cAxes < 1 || e->cAxes > 2 || !e->rgdwAxes)
                return DIERR_INVALIDPARAM;
            for (DWORD i = 0; i < e->cAxes; i++)
                if (e->rgdwAxes[i] != DIJOFS_X && e->rgdwAxes[i] != DIJOFS_Y)
                    return DIERR_INVALIDPARAM;
        }
        // The direction is checked against the axis count that will hold after this call: the
        // incoming one if axes are set too, otherwise the stored one. With neither, the count is 0
        // and the direction is refused as incomplete.
        DWORD axes = (flags & DIEP_AXES) ? e->cAxes : p_.cAxes;
        if (flags & DIEP_DIRECTION) {
            if (!e->rglDirection || axes == 0)
                return axes == 0 ? DIERR_INCOMPLETEEFFECT : DIERR_INVALIDPARAM;
            // Exactly one coordinate system must be named; Cartesian and polar together give 0x30,
            // which matches none of the three and is refused, as is 0.
            DWORD coords = e->dwFlags & (DIEFF_CARTESIAN | DIEFF_POLAR | DIEFF_SPHERICAL);
            if (coords != DIEFF_CARTESIAN && coords != DIEFF_POLAR && coords != DIEFF_SPHERICAL)
                return DIERR_INVALIDPARAM;
            if (coords == DIEFF_POLAR && axes != 2)
                return DIERR_INVALIDPARAM;
        }
        // A null envelope passes this check on purpose: it is the request to remove the envelope.
        if (flags & DIEP_ENVELOPE)
            if (e->lpEnvelope && e->lpEnvelope->dwSize != sizeof(DIENVELOPE))
                return DIERR_INVALIDPARAM;
        if (flags & DIEP_TYPESPECIFICPARAMS) {
            DWORD want = sine_ ? sizeof(DIPERIODIC) : sizeof(DICONSTANTFORCE);
            if (e->cbTypeSpecificParams != want || !e->lpvTypeSpecificParams)
                return DIERR_INVALIDPARAM;
        }
        if ((flags & DIEP_GAIN) && e->dwGain > DI_FFNOMINALMAX)
            return DIERR_INVALIDPARAM;
        // Completeness counts the parts this very call brings, because they are not in have_ yet.
        // Testing it here refuses the start before anything has been stored.
        if ((flags & DIEP_START) && !(flags & DIEP_NODOWNLOAD) && !Complete(flags))
            return DIERR_INCOMPLETEEFFECT;

        if (flags & DIEP_DURATION) p_.dwDuration = e->dwDuration;
        if (flags & DIEP_SAMPLEPERIOD) p_.dwSamplePeriod = e->dwSamplePeriod;
        if (flags & DIEP_GAIN) p_.dwGain = e->dwGain;
        if (flags & DIEP_TRIGGERBUTTON) p_.dwTriggerButton = e->dwTriggerButton;
        if (flags & DIEP_TRIGGERREPEATINTERVAL) p_.dwTriggerRepeatInterval = e->dwTriggerRepeatInterval;
        if (flags & DIEP_STARTDELAY) p_.dwStartDelay = e->dwStartDelay;
        if (flags & DIEP_AXES) {
            p_.cAxes = e->cAxes;
            for (DWORD i = 0; i < e->cAxes; i++)
                axes_[i] = e->rgdwAxes[i];
            have_ |= DIEP_AXES;
        }
        if (flags & DIEP_DIRECTION) {
            p_.dwFlags = (p_.dwFlags & ~(DWORD)(DIEFF_CARTESIAN | DIEFF_POLAR | DIEFF_SPHERICAL)) |
                         (e->dwFlags & (DIEFF_CARTESIAN | DIEFF_POLAR | DIEFF_SPHERICAL));
            // With one axis the second entry is cleared, so no value from an earlier two-axis
            // direction reaches ToSdl.
            for (DWORD i = 0; i < 2; i++)
                direction_[i] = i < axes ? e->rglDirection[i] : 0;
            have_ |= DIEP_DIRECTION;
        }
        if (flags & DIEP_ENVELOPE) {
            hasEnvelope_ = e->lpEnvelope != nullptr;
            if (hasEnvelope_)
                envelope_ = *e->lpEnvelope;
        }
        if (flags & DIEP_TYPESPECIFICPARAMS) {
            if (sine_)
                memcpy(&periodic_, e->lpvTypeSpecificParams, sizeof periodic_);
            else
                memcpy(&constant_, e->lpvTypeSpecificParams, sizeof constant_);
            have_ |= DIEP_TYPESPECIFICPARAMS;
        }
        p_.dwFlags |= e->dwFlags & (DIEFF_OBJECTIDS | DIEFF_OBJECTOFFSETS);
        // This return comes before the start as well, so DIEP_START has no effect together with
        // DIEP_NODOWNLOAD.
        if (flags & DIEP_NODOWNLOAD)
            return DI_OK;
        // From here on the new parameters are stored, even if the call fails. An effect still
        // lacking axes, direction or type-specific parameters returns DIERR_INCOMPLETEEFFECT but
        // keeps what it was given; DIEP_NODOWNLOAD avoids that error while building it up in
        // steps.
        HRESULT hr = DownloadLocked();
        if (hr < 0)
            return hr;
        if (flags & DIEP_START)
            return StartLocked(1);
        return DI_OK;
    }

    // Reads only the stored copy, so it still works after the joystick is gone. On a buffer that
    // is too small it fails midway, with the plain fields already written.
    HRESULT GetParameters(DIEFFECT *e, DWORD flags) override
    {
        std::lock_guard<std::recursive_mutex> lock(DiHubGet().mutex);
        if (!e || e->dwSize != sizeof(DIEFFECT))
            return DIERR_INVALIDPARAM;
        if (flags & DIEP_DURATION) e->dwDuration = p_.dwDuration;
        if (flags & DIEP_SAMPLEPERIOD) e->dwSamplePeriod = p_.dwSamplePeriod;
        if (flags & DIEP_GAIN) e->dwGain = p_.dwGain;
        if (flags & DIEP_TRIGGERBUTTON) e->dwTriggerButton = p_.dwTriggerButton;
        if (flags & DIEP_TRIGGERREPEATINTERVAL) e->dwTriggerRepeatInterval = p_.dwTriggerRepeatInterval;
        if (flags & DIEP_STARTDELAY) e->dwStartDelay = p_.dwStartDelay;
        if (flags & (DIEP_AXES | DIEP_DIRECTION)) {
            // cAxes is both input and output: the caller passes the room in its arrays. If two
            // axes are stored and the caller has room for one, cAxes becomes 2 and the call fails,
            // so the caller can retry with larger arrays.
            if (e->cAxes < p_.cAxes) {
                e->cAxes = p_.cAxes;
                return DIERR_INVALIDPARAM;
            }
            e->cAxes = p_.cAxes;
            if ((flags & DIEP_AXES) && e->rgdwAxes)
                for (DWORD i = 0; i < p_.cAxes; i++)
                    e->rgdwAxes[i] = axes_[i];
            if ((flags & DIEP_DIRECTION) && e->rglDirection)
                for (DWORD i = 0; i < p_.cAxes; i++)
                    e->rglDirection[i] = direction_[i];
        }
        if ((flags & DIEP_ENVELOPE) && e->lpEnvelope) {
            // A null pointer written back tells the caller that the effect has no envelope; the
            // caller's buffer is then left untouched.
            if (hasEnvelope_)
                *e->lpEnvelope = envelope_;
            else
                e->lpEnvelope = nullptr;
        }
        // Same protocol as for the axes: a missing or short buffer gets the needed size back along
        // with the error.
        if (flags & DIEP_TYPESPECIFICPARAMS) {
            DWORD size = sine_ ? sizeof(DIPERIODIC) : sizeof(DICONSTANTFORCE);
            if (!e->lpvTypeSpecificParams || e->cbTypeSpecificParams < size) {
                e->cbTypeSpecificParams = size;
                return DIERR_INVALIDPARAM;
            }
            memcpy(e->lpvTypeSpecificParams, sine_ ? (const void *)&periodic_ : (const void *)&constant_, size);
            e->cbTypeSpecificParams = size;
        }
        return DI_OK;
    }

    // Downloads first, so an effect that was unloaded, for instance by DISFFC_RESET, is loaded
    // again without a separate Download call.
    HRESULT Start(DWORD iterations, DWORD) override
    {
        std::lock_guard<std::recursive_mutex> lock(DiHubGet().mutex);
        if (!joy_)
            return DIERR_INPUTLOST;
        HRESULT hr = DownloadLocked();
        if (hr < 0)
            return hr;
        return StartLocked(iterations);
    }

    // Leaves the effect downloaded, so its SDL slot stays taken and its trigger button still
    // counts in TriggerPressed.
    HRESULT Stop(void) override
    {
        std::lock_guard<std::recursive_mutex> lock(DiHubGet().mutex);
        if (!joy_)
            return DIERR_INPUTLOST;
        playing_ = false;
        if (joy_->haptic && sdlId_ >= 0)
            SDL_HapticStopEffect((SDL_Haptic *)joy_->haptic, sdlId_);
        return DI_OK;
    }

    HRESULT Download(void) override
    {
        std::lock_guard<std::recursive_mutex> lock(DiHubGet().mutex);
        if (!joy_)
            return DIERR_INPUTLOST;
        return DownloadLocked();
    }

    // Frees the SDL slot but keeps the parameters and the place in the joystick's list, so a later
    // Download or Start can restore the effect. Calling it twice, or after Orphan, does no harm
    // because sdlId_ is then -1 or joy_ is null.
    HRESULT Unload(void) override
    {
        std::lock_guard<std::recursive_mutex> lock(DiHubGet().mutex);
        playing_ = false;
        downloaded_ = false;
        if (joy_ && joy_->haptic && sdlId_ >= 0)
            SDL_HapticDestroyEffect((SDL_Haptic *)joy_->haptic, sdlId_);
        sdlId_ = -1;
        return DI_OK;
    }

    // There is no reference count: the first call destroys the object. Unload locks the hub mutex
    // a second time here, which works only because the mutex is recursive.
    DWORD Release(void) override
    {
        {
            std::lock_guard<std::recursive_mutex> lock(DiHubGet().mutex);
            Unload();
            if (joy_) {
                auto &list = joy_->effects;
                list.erase(std::remove(list.begin(), list.end(), this), list.end());
            }
        }
        delete this;
        return 0;
    }

    // Unload must run first, since it needs joy_ to reach the haptic device. The effect does not
    // remove itself from the list, because DiEffectsOrphan is iterating over it and clears it
    // afterwards.
    void Orphan(void)
    {
        Unload();
        joy_ = nullptr;
    }

    // Only updates the records; no SDL call is made, as ToSdl has already handed the trigger
    // button to SDL. An effect without a trigger holds DIEB_NOTRIGGER, which equals no button
    // offset.
    void TriggerPressed(DWORD offset)
    {
        if (downloaded_ && p_.dwTriggerButton == offset) {
            playing_ = true;
            starts_++;
        }
    }

    // Takes no lock itself; DiTestEffectQuery holds the hub mutex around it.
    DiTestEffectInfo Info(void) const
    {
        DiTestEffectInfo i = {};
        i.exists = true;
        i.sine = sine_;
        i.playing = playing_;
        i.starts = starts_;
        i.downloads = downloads_;
        i.flags = p_.dwFlags;
        i.duration = p_.dwDuration;
        i.gain = p_.dwGain;
        i.triggerButton = p_.dwTriggerButton;
        i.samplePeriod = p_.dwSamplePeriod;
        i.startDelay = p_.dwStartDelay;
        i.axes = p_.cAxes;
        i.direction[0] = direction_[0];
        i.direction[1] = direction_[1];
        i.periodic = periodic_;
        i.constant = constant_;
        i.hasEnvelope = hasEnvelope_;
        i.envelope = envelope_;
        return i;
    }

    // DIEP_ALLPARAMS does not include DIEP_START, so a new effect is downloaded but stays silent
    // until it is started or triggered.
    HRESULT Create(const DIEFFECT *e)
    {
        if (!e)
            return DI_OK;  // created empty, downloaded once complete
        return SetParameters(e, DIEP_ALLPARAMS);
    }

private:
    // Private, so the object can only be freed through Release, which also unlinks it.
    ~DiEffect() = default;

    // True when axes, direction and type-specific parameters are all present, either stored
    // earlier or named in flags. Pass 0 to ask about the stored state alone.
    bool Complete(DWORD flags) const
    {
        DWORD have = have_ | (flags & (DIEP_AXES | DIEP_DIRECTION | DIEP_TYPESPECIFICPARAMS));
        return (have & (DIEP_AXES | DIEP_DIRECTION | DIEP_TYPESPECIFICPARAMS)) ==
               (DIEP_AXES | DIEP_DIRECTION | DIEP_TYPESPECIFICPARAMS);
    }

    // The caller holds the hub mutex and has checked that joy_ is not null.
    HRESULT DownloadLocked(void)
    {
        if (!Complete(0))
            return DIERR_INCOMPLETEEFFECT;
        // Counts only the change from unloaded to loaded; updating an effect that is already
        // loaded does not raise the number.
        if (!downloaded_)
            downloads_++;
        downloaded_ = true;
        if (!joy_->haptic)
            return DI_OK;
        SDL_HapticEffect h = ToSdl();
        SDL_Haptic *dev = (SDL_Haptic *)joy_->haptic;
        // A negative id means the effect has no SDL slot yet. Later downloads update the same
        // slot, so repeated parameter changes do not use up the device.
        if (sdlId_ < 0) {
            sdlId_ = SDL_HapticNewEffect(dev, &h);
            if (sdlId_ < 0) {
                downloaded_ = false;
                return DIERR_DEVICEFULL;
            }
        } else if (SDL_HapticUpdateEffect(dev, sdlId_, &h) < 0) {
            return DIERR_GENERIC;
        }
        return DI_OK;
    }

    // Same preconditions as DownloadLocked, which has to succeed first so that sdlId_ is valid on
    // a haptic device. playing_ records the request: it is cleared by Stop and Unload, not when
    // the duration runs out.
    HRESULT StartLocked(DWORD iterations)
    {
        playing_ = true;
        starts_++;
        if (joy_->haptic && sdlId_ >= 0 &&
            SDL_HapticRunEffect((SDL_Haptic *)joy_->haptic, sdlId_,
                                iterations == INFINITE ? SDL_HAPTIC_INFINITY : iterations) < 0)
            return DIERR_GENERIC;
        return DI_OK;
    }

    // DirectInput levels are 0..10000 with a per-effect gain; SDL's are 0..32767.
    int32_t Level(int64_t v) const { return (int32_t)(v * 32767 / DI_FFNOMINALMAX * p_.dwGain / DI_FFNOMINALMAX); }
    // Microseconds to milliseconds, with the endless value kept apart, since dividing it would
    // give a finite length.
    static Uint32 Ms(DWORD us) { return us == INFINITE ? SDL_HAPTIC_INFINITY : us / 1000; }
    // For SDL's 16-bit times: 50000 us become 50, anything below 1000 us becomes 0, and longer
    // times are capped at 32767 ms instead of wrapping.
    static Uint16 Ms16(DWORD us) { return (Uint16)std::min<DWORD>(us / 1000, 0x7fff); }

    SDL_HapticEffect ToSdl(void) const
    {
        SDL_HapticEffect h;
        memset(&h, 0, sizeof h);
        SDL_HapticDirection dir;
        memset(&dir, 0, sizeof dir);
        if (p_.dwFlags & DIEFF_POLAR) {
            dir.type = SDL_HAPTIC_POLAR;
            dir.dir[0] = direction_[0];
        } else {
            dir.type = SDL_HAPTIC_CARTESIAN;
            dir.dir[0] = direction_[0];
            dir.dir[1] = direction_[1];
        }
        // SDL numbers trigger buttons from 1 and uses 0 for none, while the stored value is a byte
        // offset into DIJOYSTATE. The third button has offset 50, which gives 50 - 48 + 1 = 3.
        Uint16 button = p_.dwTriggerButton == DIEB_NOTRIGGER ? 0 : (Uint16)(p_.dwTriggerButton - DIJOFS_BUTTON0 + 1);
        Uint32 length = Ms(p_.dwDuration);
        Uint16 delay = Ms16(p_.dwStartDelay);
        if (sine_) {
            SDL_HapticPeriodic &s = h.periodic;
            s.type = SDL_HAPTIC_SINE;
            s.direction = dir;
            s.length = length;
            s.delay = delay;
            s.button = button;
            s.interval = Ms16(p_.dwTriggerRepeatInterval);
            s.period = Ms16(periodic_.dwPeriod);
            // Clamping before Level keeps the result within Sint16. A magnitude of 10000 at gain
            // 5000 gives 32767 * 5000 / 10000 = 16383.
            s.magnitude = (Sint16)Level(std::min<DWORD>(periodic_.dwMagnitude, DI_FFNOMINALMAX));
            s.offset = (Sint16)Level(std::clamp<LONG>(periodic_.lOffset, -10000, 10000));
            // Wraps to one full turn in hundredths of a degree, so 45000 becomes 9000.
            s.phase = (Uint16)(periodic_.dwPhase % 36000);
            // Without an envelope the times and levels stay zero from the memset, so there is no
            // attack or fade.
            if (hasEnvelope_) {
                s.attack_length = Ms16(envelope_.dwAttackTime);
                s.attack_level = (Uint16)Level(std::min<DWORD>(envelope_.dwAttackLevel, DI_FFNOMINALMAX));
                s.fade_length = Ms16(envelope_.dwFadeTime);
                s.fade_level = (Uint16)Level(std::min<DWORD>(envelope_.dwFadeLevel, DI_FFNOMINALMAX));
            }
        } else {
            SDL_HapticConstant &c = h.constant;
            c.type = SDL_HAPTIC_CONSTANT;
            c.direction = dir;
            c.length = length;
            c.delay = delay;
            c.button = button;
            c.interval = Ms16(p_.dwTriggerRepeatInterval);
            // The sign is kept: Level works in 64-bit signed arithmetic, so -10000 at full gain
            // becomes -32767 although the gain is unsigned.
            c.level = (Sint16)Level(std::clamp<LONG>(constant_.lMagnitude, -10000, 10000));
            if (hasEnvelope_) {
                c.attack_length = Ms16(envelope_.dwAttackTime);
                c.attack_level = (Uint16)Level(std::min<DWORD>(envelope_.dwAttackLevel, DI_FFNOMINALMAX));
                c.fade_length = Ms16(envelope_.dwFadeTime);
                c.fade_level = (Uint16)Level(std::min<DWORD>(envelope_.dwFadeLevel, DI_FFNOMINALMAX));
            }
        }
        return h;
    }

    // Not owned; null once the joystick has been orphaned.
    DiJoySource *joy_;
    bool sine_;
    // Scalar parameters only. The pointer members stay null; the arrays and structures they would
    // refer to are copied into the fields below.
    DIEFFECT p_;
    // DIEP_ bits of the required parts set so far; see Complete.
    DWORD have_ = 0;
    DWORD axes_[2] = {};
    LONG direction_[2] = {};
    DIPERIODIC periodic_;
    DICONSTANTFORCE constant_;
    DIENVELOPE envelope_;
    bool hasEnvelope_ = false;
    bool downloaded_ = false;
    bool playing_ = false;
    int starts_ = 0;
    int downloads_ = 0;
    // Slot id from SDL, or -1 while no SDL effect exists, which is always the case on a test
    // joystick.
    int sdlId_ = -1;
};

// Creates a sine or constant-force effect; other kinds are refused. On failure *out is not
// written.
HRESULT DiEffectCreate(DiJoySource *joy, REFGUID kind, const DIEFFECT *params, IDirectInputEffect **out)
{
    bool sine = DiGuidEqual(kind, GUID_Sine);
    if (!sine && !DiGuidEqual(kind, GUID_ConstantForce))
        return DIERR_DEVICENOTREG;
    int limit = DI_EFFECTS_PER_DEVICE;
    if (joy->haptic) {
        unsigned int q = SDL_HapticQuery((SDL_Haptic *)joy->haptic);
        if (!(q & (sine ? SDL_HAPTIC_SINE : SDL_HAPTIC_CONSTANT)))
            return DIERR_DEVICENOTREG;
        // SDL reports an error as a negative number, which makes the limit negative and so ends in
        // DIERR_DEVICEFULL.
        limit = std::min(limit, SDL_HapticNumEffects((SDL_Haptic *)joy->haptic));
    }
    // Every effect in the list counts, including those created empty or unloaded, not just those
    // holding an SDL slot.
    if ((int)joy->effects.size() >= limit)
        return DIERR_DEVICEFULL;
    DiEffect *e = new DiEffect(joy, sine);
    HRESULT hr = e->Create(params);
    if (hr < 0) {
        // The constructor has already put the effect in the joystick's list, so Release is needed
        // here to unlink and free it.
        e->Release();
        return hr;
    }
    *out = e;
    return DI_OK;
}

// Cuts the effects loose from a joystick that is going away. They are not freed, since their
// owners still hold the pointers and must call Release.
void DiEffectsOrphan(DiJoySource *joy)
{
    for (DiEffect *e : joy->effects)
        e->Orphan();
    joy->effects.clear();
}

// Takes a zero-based button number and turns it into the state offset that effects store, so
// button 2 becomes 50.
void DiEffectsTrigger(DiJoySource *joy, int button)
{
    for (DiEffect *e : joy->effects)
        e->TriggerPressed(DIJOFS_BUTTON(button));
}

// The paused flag follows the command even if the device cannot pause, so the command also
// succeeds on a test joystick.
HRESULT DiJoyForceCommand(DiJoySource *joy, DWORD command)
{
    SDL_Haptic *h = (SDL_Haptic *)joy->haptic;
    switch (command) {
    case DISFFC_PAUSE:
        joy->paused = true;
        if (h && (SDL_HapticQuery(h) & SDL_HAPTIC_PAUSE))
            SDL_HapticPause(h);
        return DI_OK;
    case DISFFC_CONTINUE:
        joy->paused = false;
        if (h && (SDL_HapticQuery(h) & SDL_HAPTIC_PAUSE))
            SDL_HapticUnpause(h);
        return DI_OK;
    case DISFFC_STOPALL:
        for (DiEffect *e : joy->effects)
            e->Stop();
        return DI_OK;
    case DISFFC_RESET:
        // Unload keeps the effects in the list with their parameters, so they still count towards
        // the limit and can be started again.
        for (DiEffect *e : std::vector<DiEffect *>(joy->effects))
            e->Unload();
        joy->paused = false;
        return DI_OK;
    default: return DIERR_INVALIDPARAM;
    }
}

DiTestEffectInfo DiTestEffectQuery(IDirectInputEffect *effect)
{
    std::lock_guard<std::recursive_mutex> lock(DiHubGet().mutex);
    if (!effect)
        return DiTestEffectInfo{};
    // The cast is unchecked, so the pointer must come from DiEffectCreate and must not have been
    // released.
    return static_cast<DiEffect *>(effect)->Info();
}
