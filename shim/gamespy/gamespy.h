// Server-list stand-in: the query-and-reporting service a hosting game registers with. One UDP
// socket on the query port answers server browsers' backslash queries from the game's four
// callbacks, and heartbeats go to a master server when the deployment names one. It includes
// nothing of the system and reaches sockets through the Winsock stand-in.
#pragma once

typedef struct QrService *qr_t;

// A reply part: the callback appends backslash key/value text to the zero-terminated reply in
// `outbuf`, whose whole size is `maxlen` bytes (the text already there is kept).
typedef void (*qr_querycallback_t)(char *outbuf, int maxlen, void *userdata);

enum {
    E_GOA_NOERROR = 0,
    E_GOA_WSOCKERROR = 1,  // no socket (or a service is already running)
    E_GOA_BINDERROR = 2,   // the query port could not be bound
};

// Opens the query socket on `baseport` (`ip` null or "": any address, so ZR4_NET_ADDR decides
// as for every socket), reads the deployment's master, and starts reporting: the first
// heartbeat goes out at once when a master is configured. One service at a time.
int qr_init(qr_t *qrec, const char *ip, int baseport, const char *gamename, const char *secret_key,
            qr_querycallback_t basic, qr_querycallback_t info, qr_querycallback_t rules,
            qr_querycallback_t players, void *userdata);
// Answers the waiting queries and sends the heartbeat when it is due; call it often (every
// 100 ms).
void qr_process_queries(qr_t qrec);
// The next processing sends a heartbeat with "\statechanged\1" (the player count changed).
void qr_send_statechanged(qr_t qrec);
void qr_shutdown(qr_t qrec);

// The deployment's 6-character secret key ("secretKey" of the "[GameSpy]" section of
// "ZR4.INI" in the program's folder) into out; "" when it is not set or not 6 characters.
// Returns its length.
int qr_deployment_secret_key(char *out, int size);
