// Chat, message line and games list. Not built yet: received lines and announcements change
// nothing.
#include "net/netchat.h"

int NetRecvChat(NetInPacket *) { return 0; }
int NetRecvGameAnnounce(NetInPacket *) { return 0; }
int NetRecvTextLine(NetInPacket *) { return 0; }
int NetKnownGameFindFree(void) { return 0; }
void NetChatReset(void) {}
void NetGameListReset(void) {}
void NetSendGameAnnounce(void) {}
void NetAgeGameList(void) {}
