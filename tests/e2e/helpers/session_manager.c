/* A session manager (XSMP) for the end-to-end tests, as a desktop's is at
 * logout: it listens on a local ICE socket, prints the SESSION_MANAGER value
 * for its clients on the first line, registers each client that connects,
 * and, for each line "save" on its input, asks every client to save itself
 * as at a logout. What the clients say comes out as one JSON object a line:
 *   {"registered":"<id>","previous":"<id>"|null}
 *   {"property":"<name>","type":"<type>","values":[...]}  (CARD8 values as numbers)
 *   {"done":true|false}                                    (SaveYourselfDone)
 * It ends when its input ends. Only local connections are taken. */
#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

/* Connections opened past this count are not recorded and so never polled. */
#define MAX_CONNECTIONS 16
/* Clients registered past this count are not recorded, so a "save" line does not reach them. */
#define MAX_CLIENTS 16

/* Kept current by watch_connection; the main loop polls these. */
static IceConn connections[MAX_CONNECTIONS];
static int connection_count;
/* Registered clients that a "save" line asks to save; removed on close or on an I/O error. */
static SmsConn clients[MAX_CLIENTS];
static int client_count;

static void print_text(const char* text, int length) {
    putchar('"');
    for (int i = 0; i < length; ++i) {
        const unsigned char c = (unsigned char)text[i];
        if (c == '"' || c == '\\')
            printf("\\%c", c);
        else if (c < 0x20 || c >= 0x7f)
            printf("\\u%04x", c);
        else
            putchar(c);
    }
    putchar('"');
}

static Bool local_only(char* hostname) {
    /* Accepts only host names of the local or unix transports; a null name is refused. */
    return hostname != NULL && (strncmp(hostname, "local/", 6) == 0 || strncmp(hostname, "unix/", 5) == 0);
}

static void watch_connection(IceConn connection, IcePointer data, Bool opening, IcePointer* watch_data) {
    (void)data;
    (void)watch_data;
    if (opening) {
        if (connection_count < MAX_CONNECTIONS) connections[connection_count++] = connection;
        return;
    }
    /* Removal moves the last entry into the freed slot, so the array stays packed. */
    for (int i = 0; i < connection_count; ++i)
        if (connections[i] == connection) connections[i] = connections[--connection_count];
}

static Status register_client(SmsConn client, SmPointer data, char* previous) {
    (void)data;
    /* A returning client keeps its previous id; a new one gets a generated id. */
    char* id = previous != NULL ? strdup(previous) : SmsGenerateClientID(client);
    printf("{\"registered\":");
    print_text(id, (int)strlen(id));
    printf(",\"previous\":");
    if (previous != NULL)
        print_text(previous, (int)strlen(previous));
    else
        printf("null");
    printf("}\n");
    fflush(stdout);
    /* The reply names the id just printed; both strings are freed right after. */
    SmsRegisterClientReply(client, id);
    free(id);
    if (previous != NULL) free(previous);
    if (client_count < MAX_CLIENTS) clients[client_count++] = client;
    return 1;
}

static void interact_request(SmsConn client, SmPointer data, int dialog_type) {
    (void)data;
    (void)dialog_type;
    /* Grants each interaction request at once, as nobody answers dialogs here. */
    SmsInteract(client);
}

static void interact_done(SmsConn client, SmPointer data, Bool cancel) {
    (void)client;
    (void)data;
    (void)cancel;
}

static void save_request(SmsConn client, SmPointer data, int type, Bool shutdown, int style, Bool fast,
                         Bool global) {
    (void)data;
    (void)global;
    /* A client's own save request is answered by asking only that client to save, with its type,
       shutdown, style and fast values; global is ignored. */
    SmsSaveYourself(client, type, shutdown, style, fast);
}

static void phase2_request(SmsConn client, SmPointer data) {
    (void)data;
    /* Phase 2 is granted as soon as it is asked for. */
    SmsSaveYourselfPhase2(client);
}

static void save_done(SmsConn client, SmPointer data, Bool success) {
    (void)client;
    (void)data;
    /* One line per SaveYourselfDone, carrying the success the client reported. */
    printf("{\"done\":%s}\n", success ? "true" : "false");
    fflush(stdout);
}

static void close_connection(SmsConn client, SmPointer data, int count, char** reasons) {
    (void)data;
    /* The client leaves the save list before its SmsConn is cleaned up. */
    for (int i = 0; i < client_count; ++i)
        if (clients[i] == client) clients[i] = clients[--client_count];
    IceConn connection = SmsGetIceConnection(client);
    SmFreeReasons(count, reasons);
    SmsCleanUp(client);
    /* Closes at once without asking the peer to agree. */
    IceSetShutdownNegotiation(connection, False);
    IceCloseConnection(connection);
}

static void set_properties(SmsConn client, SmPointer data, int count, SmProp** properties) {
    (void)client;
    (void)data;
    for (int i = 0; i < count; ++i) {
        SmProp* p = properties[i];
        printf("{\"property\":");
        print_text(p->name, (int)strlen(p->name));
        printf(",\"type\":");
        print_text(p->type, (int)strlen(p->type));
        printf(",\"values\":[");
        /* CARD8 values print as the number in their first byte; other values, and empty CARD8
           ones, print as strings of their given length. */
        const int card8 = strcmp(p->type, SmCARD8) == 0;
        for (int v = 0; v < p->num_vals; ++v) {
            if (v > 0) putchar(',');
            if (card8 && p->vals[v].length >= 1)
                printf("%u", (unsigned)((unsigned char*)p->vals[v].value)[0]);
            else
                print_text((const char*)p->vals[v].value, p->vals[v].length);
        }
        printf("]}\n");
        /* Each property is freed after printing, and the array after the loop. */
        SmFreeProperty(p);
    }
    free(properties);
    fflush(stdout);
}

static void delete_properties(SmsConn client, SmPointer data, int count, char** names) {
    (void)client;
    (void)data;
    /* Nothing is stored, so the names are only freed. */
    for (int i = 0; i < count; ++i) free(names[i]);
    free(names);
}

static void get_properties(SmsConn client, SmPointer data) {
    (void)data;
    /* Answers with no properties, since none are kept. */
    SmsReturnProperties(client, 0, NULL);
}

static Status new_client(SmsConn client, SmPointer data, unsigned long* mask, SmsCallbacks* callbacks,
                         char** failure) {
    (void)client;
    (void)data;
    (void)failure;
    /* Zeroing leaves no stray pointers in fields the mask does not name. */
    memset(callbacks, 0, sizeof *callbacks);
    callbacks->register_client.callback = register_client;
    callbacks->interact_request.callback = interact_request;
    callbacks->interact_done.callback = interact_done;
    callbacks->save_yourself_request.callback = save_request;
    callbacks->save_yourself_phase2_request.callback = phase2_request;
    callbacks->save_yourself_done.callback = save_done;
    callbacks->close_connection.callback = close_connection;
    callbacks->set_properties.callback = set_properties;
    callbacks->delete_properties.callback = delete_properties;
    callbacks->get_properties.callback = get_properties;
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask |
            SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask |
            SmsGetPropertiesProcMask;
    /* Nonzero accepts every client; the mask tells libSM which callbacks are set. */
    return 1;
}

/* A client that goes away is dropped (IceProcessMessages says so), not the
 * end of this program, as libICE's own handler would make it. */
static void keep_going(IceConn connection) { (void)connection; }

int main(void) {
    char error[256];
    /* Installed before any connection exists, so a client that drops cannot end the program. */
    IceSetIOErrorHandler(keep_going);
    /* On failure the reason is written into error, up to its size. */
    if (!SmsInitialize("wempo-test", "1.0", new_client, NULL, local_only, sizeof error, error)) {
        fprintf(stderr, "cannot start the session manager: %s\n", error);
        return 1;
    }
    /* The watch must exist before connections open so each one is recorded in connections. */
    if (!IceAddConnectionWatch(watch_connection, NULL)) return 1;
    int count = 0;
    IceListenObj* listening = NULL;
    /* Opens listeners on every transport ICE offers; count and listening receive them. */
    if (!IceListenForConnections(&count, &listening, sizeof error, error)) {
        fprintf(stderr, "cannot listen: %s\n", error);
        return 1;
    }
    /* Only the local sockets are named and taken; the others stay unheard. */
    IceListenObj local[8];
    int local_count = 0;
    for (int i = 0; i < count && local_count < 8; ++i) {
        /* Every listener gets the local-only check, even those not polled. */
        IceSetHostBasedAuthProc(listening[i], local_only);
        char* name = IceGetListenConnectionString(listening[i]);
        if (strncmp(name, "local/", 6) == 0 || strncmp(name, "unix/", 5) == 0)
            local[local_count++] = listening[i];
        free(name);
    }
    if (local_count == 0) {
        fprintf(stderr, "no local socket to listen on\n");
        return 1;
    }
    /* The ids of the local listeners form the SESSION_MANAGER value, printed as the first line. */
    char* ids = IceComposeNetworkIdList(local_count, local);
    printf("%s\n", ids);
    fflush(stdout);
    free(ids);

    char line[256];
    /* Bytes of an unfinished input line held in line. */
    size_t pending = 0;
    for (;;) {
        struct pollfd fds[1 + 8 + MAX_CONNECTIONS];
        int n = 0;
        fds[n++] = (struct pollfd){STDIN_FILENO, POLLIN, 0};
        for (int i = 0; i < local_count; ++i)
            fds[n++] = (struct pollfd){IceGetListenConnectionNumber(local[i]), POLLIN, 0};
        IceConn polled[MAX_CONNECTIONS];
        /* The count and connections are copied now because processing messages below can open or
           close connections and reorder the array, while the fds indices must still match. */
        const int open = connection_count;
        for (int i = 0; i < open; ++i) {
            polled[i] = connections[i];
            fds[n++] = (struct pollfd){IceConnectionNumber(connections[i]), POLLIN, 0};
        }
        /* A failed poll, as when interrupted, just builds the set again. */
        if (poll(fds, (nfds_t)n, -1) < 0) continue;
        if (fds[0].revents) {
            /* One byte of line is kept for the terminating NUL. */
            const ssize_t got = read(STDIN_FILENO, line + pending, sizeof line - 1 - pending);
            /* End of input, or a read error, ends the program. */
            if (got <= 0) return 0;
            pending += (size_t)got;
            line[pending] = '\0';
            char* end;
            while ((end = strchr(line, '\n')) != NULL) {
                *end = '\0';
                /* A "save" line asks every recorded client for a local save with shutdown set, no
                   interaction and not fast, as at logout. */
                if (strcmp(line, "save") == 0)
                    for (int i = 0; i < client_count; ++i)
                        SmsSaveYourself(clients[i], SmSaveLocal, True, SmInteractStyleNone, False);
                const size_t used = (size_t)(end - line) + 1;
                /* Moves the rest, with its NUL, to the front: with "save\nsa" and pending 7, used
                   is 5, three bytes move and pending becomes 2. */
                memmove(line, end + 1, pending - used + 1);
                pending -= used;
            }
            /* A full buffer of 255 bytes with no newline is dropped so reading can go on. */
            if (pending == sizeof line - 1) pending = 0;
        }
        for (int i = 0; i < local_count; ++i) {
            if (!fds[1 + i].revents) continue;
            IceAcceptStatus status;
            /* The new connection is recorded by watch_connection and polled from the next pass. */
            IceConn accepted = IceAcceptConnection(local[i], &status);
            if (accepted == NULL) continue;
        }
        for (int i = 0; i < open; ++i) {
            if (!fds[1 + local_count + i].revents) continue;
            /* On an I/O error the client of that connection, if any, is cleaned up and dropped,
               then the connection is closed without negotiation. */
            if (IceProcessMessages(polled[i], NULL, NULL) == IceProcessMessagesIOError) {
                for (int c = 0; c < client_count; ++c)
                    if (SmsGetIceConnection(clients[c]) == polled[i]) {
                        SmsCleanUp(clients[c]);
                        clients[c] = clients[--client_count];
                        break;
                    }
                IceSetShutdownNegotiation(polled[i], False);
                IceCloseConnection(polled[i]);
            }
        }
    }
}
