/*
 * Builds a full set of the shared texts from a table, one lookup per member. Lookup only returns
 * the set; it does not touch the global PublicTexts, which the caller has to assign.
 */
#include "lang/public_texts.h"

TPublicTexts PublicTexts;

TPublicTexts TPublicTexts::Lookup(const TTextTable& table) {
    // Supplies the member initializers as fallbacks, so the English wording is kept in the struct
    // alone. A key missing from the table yields its member's default.
    const TPublicTexts defaults;
    TPublicTexts t;
    t.Ok = table.Text(u"Public\\Ok", defaults.Ok);
    t.Cancel = table.Text(u"Public\\Cancel", defaults.Cancel);
    t.Start = table.Text(u"Public\\Start", defaults.Start);
    t.Pause = table.Text(u"Public\\Pause", defaults.Pause);
    t.Resume = table.Text(u"Public\\Resume", defaults.Resume);
    t.Stop = table.Text(u"Public\\Stop", defaults.Stop);
    t.Default = table.Text(u"Public\\Default", defaults.Default);
    t.AudioInputDevices = table.Text(u"Public\\AudioInputDevices", defaults.AudioInputDevices);
    t.More = table.Text(u"Public\\More", defaults.More);
    t.Configure = table.Text(u"Public\\Configure", defaults.Configure);
    t.WindowsDefaultDevices =
        table.Text(u"Public\\WindowsDefaultDevices", defaults.WindowsDefaultDevices);
    t.Disble = table.Text(u"Public\\Disble", defaults.Disble);
    t.ErrorCode = table.Text(u"Public\\ErrorCode", defaults.ErrorCode);
    t.AlsoRecord = table.Text(u"Public\\AlsoRecord", defaults.AlsoRecord);
    t.SoundInputLost = table.Text(u"Public\\SoundInputLost", defaults.SoundInputLost);
    return t;
}
