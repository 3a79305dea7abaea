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

#ifdef __cplusplus
}
#endif

#endif
