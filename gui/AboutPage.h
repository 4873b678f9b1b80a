#pragma once

// Stand-in until the About page lands: the launcher the logo button calls.
template <typename E>
void launchAboutDialog (E*, bool)
{
}
