#pragma once
// The fields of the NWB export's form that stay from one session to the next (QSettings in the
// user's configuration folder, beside the language): the people and the subject. The session
// start is proposed afresh for every export.

#include "files/nwb_form.h"

namespace kmx::gui {

// The fields saved last into `form`; fields never saved stay as they are.
void LoadNwbForm(files::NwbForm& form);
void SaveNwbForm(const files::NwbForm& form);

}  // namespace kmx::gui
