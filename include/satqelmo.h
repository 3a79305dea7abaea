/*
 * satqelmo: the library through which a point-of-sale program talks to a SAT
 * fiscal device.
 *
 * Every command export blocks for one exchange with the device and returns
 * the address of one static reply buffer holding the reply text, a
 * zero-terminated Latin-1 text of fields separated by '|'. The buffer stays
 * valid until the next command. On a failure the reply is
 * "<session>|9999|<message>" and CodigoErro tells the transport code:
 *   0      the device answered
 *   1      the port cannot be opened, the device gave an empty reply, or the
 *          request was refused before anything was sent (too large for a
 *          frame)
 *   32768  no reply within the command's time limit
 *   32769  the request could not be written to the port
 *
 * The library keeps one port, one reply buffer and one error record for the
 * whole process: call one command at a time.
 *
 * A null text argument is taken as an empty text.
 */
#ifndef SATQELMO_H
#define SATQELMO_H

#include <stdint.h>

/* Windows hosts call the callee-pops convention; elsewhere the C one. */
#if defined(_WIN32)
#define SATQELMO_API __stdcall
#else
#define SATQELMO_API
#endif

#if defined(SATQELMO_BUILD) && !defined(_WIN32)
#define SATQELMO_EXPORT __attribute__((visibility("default")))
#else
#define SATQELMO_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Size of the record that CodigoErro copies: a 32-bit code in the machine's
 * byte order, then an 800-byte zero-terminated message. */
#define SATQELMO_TAMANHO_STATUS 804

/* Names the port for the next open: "COM<porta>". Only the first argument is
 * used. Opens nothing; always returns 0. A number whose name would not fit
 * nine characters (below -99999 or above 999999) names no port: the next
 * command fails with code 1 until a valid port is named. */
SATQELMO_EXPORT int32_t SATQELMO_API AbreSerialSAT(int32_t porta, int32_t a2,
                                                   int32_t a3, int32_t a4,
                                                   int32_t a5);

/* Closes the port. Nonzero when a held port was closed. */
SATQELMO_EXPORT int32_t SATQELMO_API CloseSerial(void);

/* Copies the 804-byte error record into `destino` and returns `destino`.
 * A null destination is left alone and returned. */
SATQELMO_EXPORT char* SATQELMO_API CodigoErro(char* destino);

/* Names the diagnostic log file (at most 99 characters); an empty name hands
 * control back to "satqelmo.ini" in the current directory. A longer name is
 * refused and the log keeps its state. */
SATQELMO_EXPORT void SATQELMO_API ArquivoLog(const char* nome);

SATQELMO_EXPORT char* SATQELMO_API ConsultarSAT(int32_t numeroSessao);
SATQELMO_EXPORT char* SATQELMO_API
ConsultarStatusOperacional(int32_t numeroSessao, const char* codigoAtivacao);

/* Submits a sale: the CF-e XML text is trimmed of its CFe start tag's
 * attributes, compressed and sent behind the activation code. The reply is the
 * device's six fields, each closed by '|', followed by the Base64 text of the
 * authorised CF-e; Base64ToAscii then gives the decoded CF-e. CodigoErro's
 * message is "Codigo: <result code>.\n<device message>".
 *
 * A sale that cannot be compressed, or whose compressed form does not fit a
 * request frame (about 1.5 MiB), is not sent: the code is 1, the message is
 * "Erro ao compactar os dados da venda." or "Requisi\xe7\xe3o maior que o
 * tamanho m\xe1ximo de um quadro." (Latin-1), the reply is
 * "<session>|9999|<message>", and Base64ToAscii is empty. */
SATQELMO_EXPORT char* SATQELMO_API EnviarDadosVenda(int32_t numeroSessao,
                                                    const char* codigoAtivacao,
                                                    const char* dadosVenda);

/* The document decoded by the last sale, cancellation or log extraction: a
 * 2 MiB buffer, zero after the decoded bytes. */
SATQELMO_EXPORT char* SATQELMO_API Base64ToAscii(void);

/* A fresh session number, 0 to 33767, different from the last 100 handed
 * out. */
SATQELMO_EXPORT int32_t SATQELMO_API GeraNumeroSessao(void);

/* Accepted and ignored: every command keeps its own time limit. */
SATQELMO_EXPORT void SATQELMO_API ConfiguraTimeout(int32_t valor);

/* --- Port mapping ----------------------------------------------------------
 *
 * Which port carries which attached SAT. Both calls walk the SATs of the
 * platform's device tree in its order and probe each: the port is opened,
 * asked ConsultarStatusOperacional with the activation code given (each
 * device checks it) and closed again, so a call costs one status query per
 * SAT (up to 2 s for one that does not answer). A port that cannot be opened
 * (absent, or held by another program) is skipped. A SAT whose reply is an
 * error (a result code that is not a multiple of 1000, such as a wrong
 * activation code) or carries no serial number is neither matched nor
 * listed. A port left open by earlier commands is closed first; on return no
 * port is open and the port named for the next commands is the one matched
 * (GetPortaSAT) or else the last one probed.
 *
 * The two calls exclude each other across threads. The command exports take
 * no lock: run no command on another thread meanwhile.
 *
 * Each SAT found is also written to the process's standard output, one line
 * "Port: <port>   Serial number: <serial>\n" (the serial number as the
 * device tree knows it). A host that uses its standard output for its own
 * data must expect these lines.
 *
 * Order: on Windows, the order in which SetupDi lists the Ports class. On
 * Linux, the ttys of sysfs in the order of their names, numbers compared as
 * numbers (ttyACM2 before ttyACM10): the same on every call while the same
 * devices are attached. Port names there are names in the device directory,
 * such as ttyACM0.
 *
 * A result belongs to the host, which releases it with GlobalFree on Windows
 * (the block comes from GlobalAlloc, fixed memory) and with free() on Linux
 * (it comes from the C library's calloc). The library keeps no reference to
 * it. A null result allocates nothing; a block that cannot be allocated
 * gives null.
 */

/* The port name of the SAT whose serial number is exactly `numeroSerie`
 * (letter case and leading zeros count), in a new zero-filled block of the
 * name's length plus one; null when no SAT matches. Every probe uses
 * `numeroSessao`. The walk stops at the match. */
SATQELMO_EXPORT char* SATQELMO_API GetPortaSAT(const char* numeroSerie,
                                               int32_t numeroSessao,
                                               const char* codigoAtivacao);

/* Every SAT that gave a serial number, as "<serial>:<port>;" per SAT in
 * probing order, each entry closed by ';' and nothing else between them, in
 * a new zero-filled block of exactly 1024 bytes holding at most 1023
 * characters. An entry that would pass them is left out with every entry
 * after it: the list is never cut inside an entry. Null when no SAT gave a
 * serial number. Each probe draws its own session number, as
 * GeraNumeroSessao does. */
SATQELMO_EXPORT char* SATQELMO_API GetMapaPortasSAT(const char* codigoAtivacao);
/* --- End of port mapping ------------------------------------------------- */

#ifdef __cplusplus
}
#endif

#endif
