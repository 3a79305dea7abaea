// A small X.509 certificate in DER (certificado_teste.der beside this file),
// in Base64, for the tests that send ComunicarCertificadoICPBRASIL one. Made
// once with Debian's openssl: req -x509 -newkey ec (prime256v1) -nodes
// -subj "/C=BR/O=satqelmo/CN=SAT de teste" -days 3650 -outform DER.
#pragma once

inline constexpr char kCertificadoTeste[] =
    "MIIBwjCCAWmgAwIBAgIUBQGh1MlJqah9P1NaSkzZyt99MU4wCgYIKoZIzj0EAwIw"
    "NzELMAkGA1UEBhMCQlIxETAPBgNVBAoMCHNhdHFlbG1vMRUwEwYDVQQDDAxTQVQg"
    "ZGUgdGVzdGUwHhcNMjYxMjI0MTUyNjQxWhcNMzYxMjIxMTUyNjQxWjA3MQswCQYD"
    "VQQGEwJCUjERMA8GA1UECgwIc2F0cWVsbW8xFTATBgNVBAMMDFNBVCBkZSB0ZXN0"
    "ZTBZMBMGByqGSM49AgEGCCqGSM49AwEHA0IABCPWJ7wMpKVgiCACFIuKwIgQFxW3"
    "dIJk/dhucxbWM1QbTKuKBYqR/VvdkYAIw/fjNinpn+KrDk2vGcdweqiG7I+jUzBR"
    "MB0GA1UdDgQWBBTmqDM3W2ijkVWqbbbOitDbWZvoKjAfBgNVHSMEGDAWgBTmqDM3"
    "W2ijkVWqbbbOitDbWZvoKjAPBgNVHRMBAf8EBTADAQH/MAoGCCqGSM49BAMCA0cA"
    "MEQCIAccxMCpDIkPQC/L1ee9/KCGBHy0Zsi/EJnHGAuoyTUAAiBPNkEr9uxRY9B1"
    "9v9iFI1Dto/QsCxqpl8YE3jk1qAdDg==";
